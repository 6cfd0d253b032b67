/*
 * Checks the crash-report upload: the multipart body and HTTP request are compared byte for byte,
 * caps on user text and attachment are applied, boundaries are random, and the submit host is
 * validated. The window tests drive ShowCrashWindow with a scripted choice-box handler and a
 * loopback server. This runs the path from the first box through the details box, the upload and
 * the retry box without a display. SetUp and TearDown reset the window settings, the report state
 * and the hooks, and cancel the shared transfer, so no case sees another's host or result.
 */
#include "framework/crash/crash_upload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/crash/app_hooks.h"
#include "framework/crash/crash_report.h"
#include "framework/crash/crash_windows.h"
#include "framework/http/http_transfer.h"
#include "platform/message_box.h"
#include "tests/common/loopback_server.h"
#include "tests/common/temp_dir.h"

namespace {

using varnok_test::LoopbackServer;
using A = platform::ChoiceBoxAnswer;

TEST(CrashUpload, BodyByteForByte) {
    Lark::CrashUploadContent content;
    // Given as b then a, yet the expected body lists a before b; the fixed parts prod, version,
    // usertext (empty here), errortitle and errortext follow, then the demofile part.
    content.fields = {{"b", "2"}, {"a", "1"}};
    content.product_name = "Varnok";
    content.product_version = "1.006";
    content.title = "Exception at 0001:00000010";
    content.text = "Exception: Access Violation\r\nline two\r\n";
    content.attach = true;
    // The attachment holds a NUL, a CRLF and 0xFF, so it is built with an explicit length of 7 and
    // must arrive as those raw bytes.
    content.attachment = std::string("DMO\0\r\n\xff", 7);
    const std::string body = Lark::BuildCrashReportBody(content, "BOUND");
    const std::string expected = std::string(
        "--BOUND\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
        "--BOUND\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n"
        "--BOUND\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nVarnok\r\n"
        "--BOUND\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n1.006\r\n"
        "--BOUND\r\nContent-Disposition: form-data; name=\"usertext\"\r\n\r\n\r\n"
        "--BOUND\r\nContent-Disposition: form-data; name=\"errortitle\"\r\n\r\nException at 0001:00000010\r\n"
        "--BOUND\r\nContent-Disposition: form-data; name=\"errortext\"\r\n\r\n"
        "Exception: Access Violation\r\nline two\r\n\r\n"
        "--BOUND\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"larkui.dmo\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n") +
                                std::string("DMO\0\r\n\xff", 7) + "\r\n--BOUND--\r\n";
    EXPECT_EQ(body, expected);

    // Content-Length must equal the body's size alone, not counting the header block.
    const std::string request = Lark::BuildCrashReportRequest(content, "reports.example:8080", "BOUND");
    const std::string head =
        "POST /deluxe_error.php HTTP/1.1\r\n"
        "Content-Type: multipart/form-data; boundary=BOUND\r\n"
        "User-Agent: Mozilla/4.0 (compatible; larkui)\r\n"
        "Host: reports.example:8080\r\n"
        "Content-Length: " +
        std::to_string(expected.size()) +
        "\r\n"
        "Connection: close\r\n"
        "\r\n";
    EXPECT_EQ(request, head + expected);
}

TEST(CrashUpload, CapsAndMissingAttachment) {
    Lark::CrashUploadContent content;
    // User text 10 past the cap must come out cut to exactly kMaxUserText characters.
    content.user_text = std::string(Lark::kMaxUserText + 10, 'u');
    content.attach = true;
    // An attachment one byte over its cap is sent as an empty part.
    content.attachment = std::string(Lark::kMaxUploadAttachment + 1, 'a');
    std::string body = Lark::BuildCrashReportBody(content, "B");
    EXPECT_NE(body.find("name=\"usertext\"\r\n\r\n" + std::string(Lark::kMaxUserText, 'u') + "\r\n"),
              std::string::npos);
    // Too large an attachment is sent as an empty part.
    EXPECT_NE(body.find("Content-Type: application/octet-stream\r\n\r\n\r\n--B--\r\n"), std::string::npos);
    // The size bound shows none of the oversized attachment's bytes were copied.
    EXPECT_LT(body.size(), 20000u);
}

TEST(CrashUpload, BoundaryIsRandomPerUpload) {
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        std::string boundary = Lark::MakeMultipartBoundary();
        // 51 characters: 27 dashes, then 24 lowercase hex digits.
        ASSERT_EQ(boundary.size(), 51u);
        EXPECT_EQ(boundary.find_first_not_of('-'), 27u);
        EXPECT_EQ(boundary.find_first_not_of("0123456789abcdef", 27), std::string::npos);
        seen.insert(boundary);
    }
    // Four calls gave four different boundaries.
    EXPECT_EQ(seen.size(), 4u);
}

TEST(CrashUpload, SubmitHostMustBeAHostName) {
    struct Case {
        const char* host;
        bool valid;
    };
    const Case cases[] = {
        {"reports.example.org", true}, {"127.0.0.1:8080", true}, {"[::1]:80", true},
        {"", false}, {"evil\r\nX-Injected: 1", false}, {"host/path", false}, {"a b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Lark::valid_submit_host(c.host), c.valid) << c.host;
}

// ------------------------------------------------------------ the windows

class UploadApplication : public Lark::ApplicationHooks {
public:
    std::string product_name() override { return "Varnok"; }
    std::string product_version() override { return "1.006"; }
    // Adds a level field that the upload must carry next to the fixed parts.
    void add_crash_report_fields(std::map<std::string, std::string>& fields) override { fields["level"] = "3"; }
};

// Answers the boxes in turn and keeps what they showed.
struct BoxScript {
    std::vector<platform::ChoiceBoxAnswer> answers;
    std::vector<platform::ChoiceBoxRequest> shown;
    platform::ChoiceBoxHandler previous;

    explicit BoxScript(std::vector<platform::ChoiceBoxAnswer> a) : answers(std::move(a)) {
        // Answers come in order; once they run out, each further box gets its own default_index,
        // as a box left unanswered would.
        previous = platform::set_choice_box_handler([this](const platform::ChoiceBoxRequest& r) {
            shown.push_back(r);
            if (shown.size() > answers.size()) return platform::ChoiceBoxAnswer{r.default_index, {}};
            return answers[shown.size() - 1];
        });
    }
    // Restores the handler that was in place before, so scripts can nest in scopes.
    ~BoxScript() { platform::set_choice_box_handler(previous); }
};

class CrashWindowTest : public testing::Test {
protected:
    void SetUp() override {
        Lark::crash_window_settings() = {};
        Lark::crash_report_state() = {};
        Lark::set_application_hooks(&app_);
    }
    void TearDown() override {
        Lark::set_application_hooks(nullptr);
        Lark::crash_window_settings() = {};
        // Cancels the shared transfer so its result does not carry into the next test.
        Lark::crash_report_transfer().cancel_and_reset();
    }
    UploadApplication app_;
};

TEST_F(CrashWindowTest, EmptyHostOffersOnlyClosingAndConnectsNowhere) {
    // The server is ready to answer, so an empty request list proves no connection was made.
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\n\r\n"}}}, 300);
    BoxScript boxes({A{0, {}}});
    Lark::ShowCrashWindow("Exception at 0001:00000010", "Exception: Access Violation\r\n");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Fatal Error!");
    EXPECT_EQ(boxes.shown[0].labels, std::vector<std::string>{"Close Now"});
    // The CRLF in the report text shows up as a plain LF in the box.
    EXPECT_EQ(boxes.shown[0].text.rfind("An unexpected error has occured!\n\nException: Access Violation\n", 0), 0u);
    // With no host nothing is sent and the transfer stays idle.
    EXPECT_FALSE(Lark::SubmitCrashReport());
    EXPECT_EQ(Lark::crash_report_transfer().result(), Lark::HTTPTransfer::kIdle);
    server.join();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CrashWindowTest, SendingAsksConsentThenPostsTheReport) {
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}});
    Lark::crash_window_settings().submit_host = "127.0.0.1:" + std::to_string(server.port());
    // 0 on the first box is Send Report; 0 on the second is Continue with the typed user text.
    BoxScript boxes({A{0, {}}, A{0, "It broke when I clicked the door."}});
    Lark::ShowCrashWindow("Exception at 0001:00000010", "Exception: Access Violation\r\n");
    server.join();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].labels, (std::vector<std::string>{"Send Report", "Close Now"}));
    EXPECT_EQ(boxes.shown[0].default_index, 1);  // unanswered, the box closes
    EXPECT_EQ(boxes.shown[1].caption, "Error Details");
    EXPECT_TRUE(boxes.shown[1].wants_text);
    EXPECT_EQ(boxes.shown[1].labels, (std::vector<std::string>{"Continue", "Abort"}));
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string& request = server.requests()[0];
    EXPECT_EQ(request.rfind("POST /deluxe_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=", 0), 0u);
    for (const char* part : {"name=\"level\"\r\n\r\n3\r\n", "name=\"prod\"\r\n\r\nVarnok\r\n",
                             "name=\"usertext\"\r\n\r\nIt broke when I clicked the door.\r\n",
                             "name=\"errortitle\"\r\n\r\nException at 0001:00000010\r\n",
                             "name=\"errortext\"\r\n\r\nException: Access Violation\r\n\r\n"})
        EXPECT_NE(request.find(part), std::string::npos) << part;
    // Nothing is attached, so no demofile part appears.
    EXPECT_EQ(request.find("demofile"), std::string::npos);
    EXPECT_EQ(Lark::crash_report_transfer().result(), Lark::HTTPTransfer::kDone);
}

TEST_F(CrashWindowTest, RecordedDemoTravelsWithTheReport) {
    varnok_test::TempDir dir;
    // Demo bytes with a NUL and a CRLF, built with an explicit length of 8 so both survive.
    const std::string demo("\x78\xEF\xBE\x42\x02\0\r\n", 8);
    dir.write("larkapp.dmo", demo);
    // Attaching is set before the window opens, so the file at this path is read and sent.
    Lark::crash_report_state().attach = true;
    Lark::crash_report_state().attachment_path = dir.path("larkapp.dmo");
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}});
    Lark::crash_window_settings().submit_host = "127.0.0.1:" + std::to_string(server.port());
    BoxScript boxes({A{0, {}}, A{0, {}}});
    Lark::ShowCrashWindow("t", "r");
    server.join();
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string& request = server.requests()[0];
    EXPECT_NE(request.find("name=\"demofile\"; filename=\"larkui.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                           demo + "\r\n--"),
              std::string::npos);
    // The announced length is the body's.
    std::size_t body = request.find("\r\n\r\n") + 4;
    std::size_t at = request.find("Content-Length: ") + 16;
    // The announced Content-Length equals the bytes after the first blank line.
    EXPECT_EQ(std::strtoul(request.c_str() + at, nullptr, 10), request.size() - body);
}

TEST_F(CrashWindowTest, FailedUploadOffersRetry) {
    // The first reply is a 500 and the second a 200, so only a retry can succeed.
    LoopbackServer server({{{"HTTP/1.1 500 Oops\r\n\r\n"}}, {{"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}}});
    Lark::crash_window_settings().submit_host = "127.0.0.1:" + std::to_string(server.port());
    // Send Report, Continue with "x", then Retry on the failure box.
    BoxScript boxes({A{0, {}}, A{0, "x"}, A{0, {}}});
    Lark::ShowCrashWindow("t", "r");
    server.join();
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[2].caption, "Connection Failed");
    EXPECT_EQ(boxes.shown[2].text, "Failed to connect to server.");
    EXPECT_EQ(boxes.shown[2].labels, (std::vector<std::string>{"Retry", "Cancel"}));
    // Both attempts carried the whole report.
    ASSERT_EQ(server.requests().size(), 2u);
    for (const std::string& request : server.requests())
        EXPECT_NE(request.find("name=\"usertext\"\r\n\r\nx\r\n"), std::string::npos);
    // The retried upload finished.
    EXPECT_EQ(Lark::crash_report_transfer().result(), Lark::HTTPTransfer::kDone);
}

TEST_F(CrashWindowTest, DeclinedDetailsOrHeadlessBoxesSendNothing) {
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\n\r\n"}}}, 300);
    Lark::crash_window_settings().submit_host = "127.0.0.1:" + std::to_string(server.port());
    {
        // Abort (index 1) on the details box sends nothing, even with typed text.
        BoxScript boxes({A{0, {}}, A{1, "typed, then Abort"}});
        Lark::ShowCrashWindow("t", "r");
        EXPECT_EQ(boxes.shown.size(), 2u);
    }
    {
        // Headless: the box is written to stderr and answers its default.
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        testing::internal::CaptureStderr();
        Lark::ShowCrashWindow("t", "r");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[message box answered: Close Now]"), std::string::npos) << err;
    }
    server.join();
    // Neither the aborted nor the headless window reached the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST(CrashWindow, ProgressDotsCycle) {
    // Each count gives that many " ." pairs after "Please Wait": 1 gives one, 9 gives nine, and 10
    // gives none.
    EXPECT_EQ(Lark::progress_text(1), "Please Wait .");
    EXPECT_EQ(Lark::progress_text(9), "Please Wait . . . . . . . . .");
    EXPECT_EQ(Lark::progress_text(10), "Please Wait");
}

}  // namespace
