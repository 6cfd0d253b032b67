// The demo file reader and the record player over arbitrary bytes: a file
// is accepted or refused, and an accepted one plays to its end or stops
// with an error, never reading past its stream. The product version text
// the seeds carry is "1.0".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/demo/demo_file.h"
#include "framework/demo/demo_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Lark::DemoFileContents contents;
    std::string error;
    if (!Lark::parse_demo_file(bytes, "1.0", contents, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    // What was read is written and read back the same.
    Lark::DemoFileContents again;
    if (!Lark::parse_demo_file(Lark::format_demo_file(contents), "1.0", again, error)) std::abort();
    if (again.seed != contents.seed || again.stream != contents.stream || again.markers.size() != contents.markers.size() ||
        again.final_update_count != contents.final_update_count)
        std::abort();

    int updates = 0;
    Lark::DemoRecorder player(updates);
    player.start_playing(contents);
    const Lark::Buffer& stream = player.stream();
    Lark::DemoRecord record;
    for (int step = 0; step < 100000 && player.replaying(); ++step) {
        switch (player.next_played_record(record)) {
            case Lark::DemoRecorder::Next::later:
                ++updates;
                break;
            case Lark::DemoRecorder::Next::record:
                break;
            case Lark::DemoRecorder::Next::end:
            case Lark::DemoRecorder::Next::failed:
                step = 100000;
                break;
        }
        // Requests in between, as an application would make them.
        if (step % 7 == 3) {
            bool result = false;
            std::uint32_t type = 0;
            std::string value;
            player.replay_read(result, type, value);
        } else if (step % 7 == 5) {
            std::string value;
            player.sync_string(value);
        }
        if (stream.read_position() > stream.bit_size()) std::abort();
    }
    return 0;
}
