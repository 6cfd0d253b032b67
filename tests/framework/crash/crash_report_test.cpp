/*
 * Forces real faults in a child probe process and inspects its report file, message-box output and
 * flushed log, then tests the crash-report pieces one at a time. Those pieces are exception names
 * and codes, rewriting section:offset addresses from linker map text, a frame-pointer walk over a
 * fake memory map, report formatting for a known pc, and the crash filter driven through
 * application hooks. The crash filter case shows how a recorded demo is closed and chosen as the
 * attachment. Global state (report folder, choice box handler, application hooks,
 * crash_report_state) is set per case and put back afterwards so cases do not leak into each
 * other.
 */
#include "framework/crash/crash_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "tests/common/temp_dir.h"
#include "framework/crash/app_hooks.h"
#include "framework/crash/crash_windows.h"
#include "tovre/text/text_utils.h"
#include "framework/util/buffer.h"
#include "platform/crash_signals.h"
#include "platform/message_box.h"

namespace {

using varnok_test::TempDir;

// Returns the text from the first occurrence of start up to the next CRLF, or empty when start is
// absent; with no CRLF after it, the npos-based count makes substr take the rest of the text.
std::string line_starting(const std::string& text, const std::string& start) {
    std::size_t at = text.find(start);
    if (at == std::string::npos) return {};
    return text.substr(at, text.find("\r\n", at) - at);
}

#ifdef VARNOK_CRASH_PROBE
// Runs the probe in a child process; the exit status of the probe.
int run_probe(const std::string& fault, const TempDir& dir) {
    // A dummy SDL video driver makes the probe's message box fall back to stderr, and
    // XDG_DATA_HOME inside the temp dir puts its log there; the probe's own $? is written to
    // status.txt because std::system only reports the shell's status.
    std::string command = "env SDL_VIDEODRIVER=dummy XDG_DATA_HOME='" + dir.path() + "' '" VARNOK_CRASH_PROBE "' " +
                          fault + " '" + dir.path("reports") + "' 2>'" + dir.path("stderr.txt") +
                          "'; echo $? > '" + dir.path("status.txt") + "'";
    // A non-zero shell status means the command line itself failed, reported as -1 so it cannot be
    // mistaken for a probe status.
    if (std::system(command.c_str()) != 0) return -1;
    return std::atoi(dir.read("status.txt").c_str());
}

// One forced fault: the probe switch, the signal it should die by, the prefix the report must
// start with, and a signal line expected somewhere in the report.
struct ForcedFault {
    const char* switch_name;
    int signal;
    const char* first_line;
    const char* signal_line;
};

TEST(CrashReport, ForcedFaultWritesTheReportAndExitsNonZero) {
    const ForcedFault cases[] = {
        {"segv", 11, "Exception: Access Violation (code 0xc0000005) at address ", "Signal: SIGSEGV (11), code SEGV_MAPERR"},
        {"fpe", 8, "Exception: Integer Divide by Zero (code 0xc0000094) at address ", "Signal: SIGFPE (8), code FPE_INTDIV"},
        {"ill", 4, "Exception: Illegal Instruction (code 0xc000001d) at address ", "Signal: SIGILL (4), code ILL_ILLOPN"},
        {"abort", 6, "Unknown exception: (code 0x40000015) at address ", "Signal: SIGABRT (6)"},
    };
    for (const ForcedFault& c : cases) {
        SCOPED_TRACE(c.switch_name);
        TempDir dir;
        // The shell reports death by a signal as 128 plus its number, so segv (11) expects 139 and
        // abort (6) expects 134.
        EXPECT_EQ(run_probe(c.switch_name, dir), 128 + c.signal);
        std::string report = dir.read("reports/crash.txt");
        ASSERT_FALSE(report.empty());
        // rfind from position 0 only matches at the very start, so the report must open with the
        // exception line; the address after it varies per run and is not compared.
        EXPECT_EQ(report.rfind(c.first_line, 0), 0u) << report;
        EXPECT_NE(report.find(c.signal_line), std::string::npos) << report;
        EXPECT_NE(report.find("\r\nSystem: Linux "), std::string::npos);
        EXPECT_NE(report.find("\r\nSDL Ver: 2."), std::string::npos);
        // The application's facts close the report, then the file's line end.
        EXPECT_NE(report.find("\r\n\r\nProbe state: level 7\r\n\n"), std::string::npos);
        // Shown through the message box path; headless it is logged and
        // closed, never sent.
        std::string shown = dir.read("stderr.txt");
        // The headless message box prints its caption and the answer it took, and the only answer
        // offered is closing.
        EXPECT_NE(shown.find("[message box] Fatal Error!"), std::string::npos) << shown;
        EXPECT_NE(shown.find("[message box answered: Close Now]"), std::string::npos) << shown;
        // The log held in memory at the fault reached its file.
        const std::string log = dir.read("crash_probe/crash_probe.log");
        // The log must open with the line the probe still held in memory when it faulted, so it
        // was written out during the crash.
        EXPECT_EQ(log.rfind(std::string("[] held until the fault: ") + c.switch_name + "\n", 0), 0u) << log;
    }
}

TEST(CrashReport, StackOfAForcedFaultStartsAtTheCrashingFunction) {
    TempDir dir;
    ASSERT_EQ(run_probe("segv", dir), 139);
    std::string report = dir.read("reports/crash.txt");
    EXPECT_EQ(line_starting(report, "Module: "), "Module: crash_probe");
    std::string logical = line_starting(report, "Logical Address: ");
    // The logical address is four hex digits, a colon and eight hex digits, so the whole line has
    // the sample's fixed length; the text after the 17-character label is kept as the offset.
    ASSERT_EQ(logical.size(), std::string("Logical Address: 0001:00000000").size()) << report;
    std::string offset = logical.substr(17);
    // The first stack line is the faulting instruction: its module offset is
    // the logical address, in the probe, inside the function that faulted.
    std::size_t stack = report.find("\r\n\r\n") + 4;
    // The stack begins after the first blank line (CRLF CRLF) and the first frame runs to the next
    // CRLF.
    std::string first_frame = report.substr(stack, report.find("\r\n", stack) - stack);
    // Column 16 skips the leading 16-digit field; the next 2 + offset + 12 characters must be two
    // spaces, the same section:offset as the logical address, then " crash_probe" (12 characters
    // with its space).
    EXPECT_EQ(first_frame.substr(16, 2 + offset.size() + 12), "  " + offset + " crash_probe") << first_frame;
    EXPECT_NE(first_frame.find("(probe_write_through_null()+0x"), std::string::npos) << first_frame;
    // main called it.
    EXPECT_NE(report.find("crash_probe (main+0x"), std::string::npos);
    // A register dump with RIP follows the stack.
    EXPECT_NE(report.find("\r\nRIP:"), std::string::npos);
}
#endif

// Known codes map to their names and unknown ones give null; each platform fault kind maps to a
// fixed code.
TEST(CrashReport, ExceptionNamesAndCodes) {
    EXPECT_STREQ(Lark::exception_name(0xC0000005), "Access Violation");
    EXPECT_STREQ(Lark::exception_name(0x00000000), "Wait 0");
    EXPECT_STREQ(Lark::exception_name(0xC000013A), "Ctrl+C Exit");
    EXPECT_EQ(Lark::exception_name(0xE06D7363), nullptr);
    EXPECT_EQ(Lark::exception_name(0xFFFFFFFF), nullptr);
    using K = platform::crash::FaultKind;
    EXPECT_EQ(Lark::exception_code_for_fault(K::misaligned_access), 0x80000002u);
    EXPECT_EQ(Lark::exception_code_for_fault(K::float_divide_by_zero), 0xC000008Eu);
    EXPECT_EQ(Lark::exception_code_for_fault(K::privileged_instruction), 0xC0000096u);
}

// ------------------------------------------------------------ map files

// A linker map in the classic layout: publics by value, then line numbers
// in 80-character rows of four entries.
const char kMap[] =
    " Address         Publics by Value              Rva+Base       Lib:Object\r\n"
    "\r\n"
    " 0001:00000000       _ZN4Lark3FooEv             00401000 f   foo.obj\r\n"
    " 0001:00000100       _ZN4Lark3BarEi             00401100 f   bar.obj\r\n"
    " 0002:00000010       ?Plain@@YAXXZ              00402010 f   plain.obj\r\n"
    " 0003:00000000       0003:00000000              00403000 f   odd.obj\r\n"
    "\r\n"
    "Line numbers for .\\obj\\foo.obj(c:\\src\\foo.cpp) segment .text\r\n"
    "\r\n"
    "    10 0001:00000000    11 0001:00000008    12 0001:00000010    13 0001:00000020\r\n";

TEST(CrashReport, MapResolverNamesTheNearestSymbolBelow) {
    struct Case {
        const char* report;
        const char* resolved;
    };
    const Case cases[] = {
        {"at 0001:00000010 x", "at Lark::Foo()+0x10\r\n    c:\\src\\foo.cpp line 12 +0x0 x"},
        {"at 0001:00000000", "at Lark::Foo()\r\n    c:\\src\\foo.cpp line 10 +0x0"},
        {"at 0001:00000104", "at Lark::Bar(int)+0x4\r\n    c:\\src\\foo.cpp line 13 +0xE4"},
        // Not an Itanium name: kept as stored; no line table in section 2.
        {"at 0002:00000018", "at ?Plain@@YAXXZ+0x8"},
        // Below the first symbol of its section, or in no known section.
        {"at 0002:0000000F", "at 0002:0000000F"},
        {"at 0004:00000000", "at 0004:00000000"},
        {"Logical Address: 0001:00000008\r\n", "Logical Address: Lark::Foo()+0x8\r\n    c:\\src\\foo.cpp line 11 +0x0\r\n"},
        // Not hexadecimal around the colon.
        {"RAX:0000000000000000 at 00x1:00000000", "RAX:0000000000000000 at 00x1:00000000"},
    };
    for (const Case& c : cases) {
        std::string report = c.report;
        // The stream is rebuilt for every case so each resolution reads the map from its start.
        std::istringstream map(kMap);
        Lark::ResolveMapFileSymbols(report, map);
        EXPECT_EQ(report, c.resolved) << c.report;
    }
}

TEST(CrashReport, MapResolverEndsOnANameThatIsAnAddress) {
    // The symbol at 0003:00000000 is named "0003:00000000": the inserted
    // text would match again for ever.
    std::string report = "at 0003:00000000 end";
    std::istringstream map(kMap);
    // Returning at all is the check here; the report must come back with the address unresolved.
    Lark::ResolveMapFileSymbols(report, map);
    EXPECT_EQ(report, "at 0003:00000000 end");
}

TEST(CrashReport, MapFileIsFoundInTheFolder) {
    TempDir dir;
    // b.map names 0001:00000000 "second" while a.map names it Lark::Foo, so the expected Foo
    // result shows a.map's symbols are the ones used.
    dir.write("b.map", " 0001:00000000       second                     00401000 f   b.obj\r\n");
    dir.write("a.map", kMap);
    std::string report = "0001:00000004";
    Lark::ResolveMapFileSymbolsInFolder(report, dir.path());
    EXPECT_EQ(report, "Lark::Foo()+0x4\r\n    c:\\src\\foo.cpp line 10 +0x4");
    std::string untouched = "0001:00000004";
    TempDir empty;
    // A folder with no map file leaves the report as it was.
    Lark::ResolveMapFileSymbolsInFolder(untouched, empty.path());
    EXPECT_EQ(untouched, "0001:00000004");
}

// ------------------------------------------------------------ stack walks

TEST(CrashReport, FramePointerWalkStopsAtABadChain) {
    // Memory as frame records: [frame] = next frame, [frame + 8] = return address.
    struct Case {
        const char* name;
        std::map<std::uintptr_t, std::uintptr_t> memory;
        std::uintptr_t first_frame;
        int lines;
    };
    // The upward chain gives three lines before the zero link at 0x1200 ends it; every other case
    // stops after the first line, because the next frame is lower, not a multiple of 8 (0x1101),
    // or not readable.
    const Case cases[] = {
        {"upward chain", {{0x1000, 0x1100}, {0x1008, 0xA1}, {0x1100, 0x1200}, {0x1108, 0xA2}, {0x1200, 0}, {0x1208, 0}},
         0x1000, 3},
        {"next frame lower", {{0x1000, 0x0F00}, {0x1008, 0xA1}, {0x0F00, 0x2000}, {0x0F08, 0xA2}}, 0x1000, 1},
        {"next frame misaligned", {{0x1000, 0x1101}, {0x1008, 0xA1}}, 0x1000, 1},
        {"first frame unreadable", {}, 0x1000, 1},
        {"next frame unreadable", {{0x1000, 0x3000}, {0x1008, 0xA1}}, 0x1000, 1},
    };
    for (const Case& c : cases) {
        // Reads a word from the case's map; an address missing from the map reports failure the
        // way unreadable memory does.
        auto read = [&](std::uintptr_t at, std::uintptr_t* value) {
            auto it = c.memory.find(at);
            if (it == c.memory.end()) return false;
            *value = it->second;
            return true;
        };
        std::string walk = Lark::WalkFramePointers(0xA0, c.first_frame, read);
        int lines = 0;
        // Counts CRLFs, one per line of the walk.
        for (std::size_t at = walk.find("\r\n"); at != std::string::npos; at = walk.find("\r\n", at + 2)) ++lines;
        EXPECT_EQ(lines, c.lines) << c.name << "\n" << walk;
        // In every case the first line is the start pc 0xA0 and frame 0x1000 as 16 hex digits,
        // with 0000:00000000 as logical address because neither lies in a loaded module.
        EXPECT_EQ(walk.rfind("00000000000000A0  0000000000001000  0000:00000000 \r\n", 0), 0u) << walk;
    }
}

// noinline keeps a real function body in this test binary, so its address gives a pc inside the
// test_framework module.
__attribute__((noinline)) void marker_function() {}

TEST(CrashReport, SyntheticFaultReport) {
    platform::crash::FaultInfo fault;
    fault.kind = platform::crash::FaultKind::abort;
    fault.signal = 6;
    fault.signal_name = "SIGABRT";
    fault.thread_id = 0x1A2B;
    fault.pc = reinterpret_cast<std::uintptr_t>(&marker_function);
    fault.frames[0] = fault.pc;
    fault.frame_count = 1;
    std::string title;
    std::string report = Lark::FormatCrashReport(fault, &title);
    // An abort fault reports the unknown-exception line with its code, the pc as 16 hex digits and
    // the thread id in hex (0x1A2B gives 1A2B).
    EXPECT_EQ(line_starting(report, "Unknown"),
              Lark::format_text("Unknown exception: (code 0x40000015) at address %016llX in thread 1A2B",
                                static_cast<unsigned long long>(fault.pc)));
    EXPECT_EQ(line_starting(report, "Module: "), "Module: test_framework");
    std::string logical = line_starting(report, "Logical Address: ");
    // The title is "Exception at " followed by the same section:offset as the Logical Address
    // line.
    EXPECT_EQ(title, "Exception at " + logical.substr(17));
    EXPECT_NE(report.find("  " + logical.substr(17) + " test_framework"), std::string::npos) << report;
    // Outside every module: zeros and no module name.
    fault.pc = 16;
    fault.frame_count = 0;
    report = Lark::FormatCrashReport(fault, &title);
    EXPECT_NE(report.find("Module: \r\nLogical Address: 0000:00000000\r\n"), std::string::npos) << report;
    EXPECT_EQ(title, "Exception at 0000:00000000");
}

// ------------------------------------------------------------ the demo

class DemoApplication : public Lark::ApplicationHooks {
public:
    // recording and extra choose the case, demo is the buffer the crash path writes into, and
    // calls keeps the order in which hooks were called.
    bool recording = false;
    std::string extra;
    Lark::Buffer demo;
    std::vector<std::string> calls;

    bool demo_recording() override { return recording; }
    Lark::Buffer* demo_buffer() override { return &demo; }
    void demo_write_update_delta() override { calls.push_back("delta"); }
    // Records the demo's bit count at the moment of writing, so "write 6" shows the 6-bit control
    // record was added before the file was written.
    void write_demo_file() override { calls.push_back("write " + std::to_string(demo.bit_size())); }
    std::string demo_file_path() override { return "/demos/larkapp.dmo"; }
    std::string get_extra_crash_text() override { return extra; }
    void stop_demo() override { calls.push_back("stop"); }
    std::string get_crash_info() override { return "Level: 3\r\n"; }
    void on_crash() override { calls.push_back("on_crash"); }
};

TEST(CrashReport, RecordedDemoIsClosedAndAttached) {
    TempDir dir;
    // Reports are written into the temp dir so crash.txt can be read back per case.
    Lark::set_crash_report_folder(dir.path());
    std::vector<std::string> boxes;
    // Answers every box with choice 0 and keeps its caption; the previous handler is kept for
    // restoring.
    auto previous = platform::set_choice_box_handler([&](const platform::ChoiceBoxRequest& r) {
        boxes.push_back(r.caption);
        return platform::ChoiceBoxAnswer{0, {}};
    });
    struct Case {
        bool recording;
        const char* extra;
        bool attach;
        const char* path;
        std::vector<std::string> calls;
    };
    // A recorded demo is closed (delta, write, stop) and its path attached; a non-empty extra
    // crash text replaces that path; with neither, nothing is attached. on_crash comes first and
    // stop is called in every case.
    const Case cases[] = {
        {true, "", true, "/demos/larkapp.dmo", {"on_crash", "delta", "write 6", "stop"}},
        {false, "/x/extra.bin", true, "/x/extra.bin", {"on_crash", "stop"}},
        {true, "/x/extra.bin", true, "/x/extra.bin", {"on_crash", "delta", "write 6", "stop"}},
        {false, "", false, "", {"on_crash", "stop"}},
    };
    for (const Case& c : cases) {
        DemoApplication app;
        app.recording = c.recording;
        app.extra = c.extra;
        Lark::set_application_hooks(&app);
        // State is cleared per case so attach and attachment_path come only from this fault.
        Lark::crash_report_state() = {};
        platform::crash::FaultInfo fault;
        fault.kind = platform::crash::FaultKind::access_violation;
        Lark::CrashFilterProc(fault);
        Lark::set_application_hooks(nullptr);
        EXPECT_EQ(app.calls, c.calls);
        EXPECT_EQ(Lark::crash_report_state().attach, c.attach);
        EXPECT_EQ(Lark::crash_report_state().attachment_path, c.path);
        if (c.recording) {
            // One control record with code 31: kind bit 0, then 31 in 5 bits.
            app.demo.rewind_read();
            EXPECT_EQ(app.demo.read_bits(1, false), 0);
            EXPECT_EQ(app.demo.read_bits(5, false), 31);
        }
        // The file and the window hold the same report, with the facts.
        EXPECT_EQ(dir.read("crash.txt"), Lark::crash_report_state().text + "\n");
        EXPECT_NE(Lark::crash_report_state().text.find("\r\n\r\nLevel: 3\r\n"), std::string::npos);
    }
    platform::set_choice_box_handler(previous);
    // One Fatal Error! box was shown per case, four in all.
    EXPECT_EQ(boxes, std::vector<std::string>(4, "Fatal Error!"));
    // The folder is reset so later tests write no reports here.
    Lark::set_crash_report_folder("");
}

}  // namespace
