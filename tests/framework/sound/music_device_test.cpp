// Music through a real audio device: SDL's "disk" driver plays the mix in
// real time into a file, which the tests then read. The demo MP3 and the
// demo module sound; and a main loop that stands still for three seconds
// (no update) leaves no gap and no repeat in the music.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "framework/sound/audio_output.h"
#include "framework/sound/music.h"
#include "framework/sound/music_decoders.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/sound/sound_test_support.h"

using namespace sound_test;

namespace {

const std::string demo_mp3 = demo_data + "/music/night_walk.mp3";
const std::string demo_module = demo_data + "/music/lanterns.mod";

constexpr int rate = 44100;

// Waits until the device has written `frames` stereo frames to the file,
// calling `meanwhile` between looks (at most a minute: a stuck device).
void wait_for_output(const std::string& file, std::size_t frames, const std::function<void()>& meanwhile) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code error;
    while (std::filesystem::file_size(file, error) < frames * 4 || error) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the audio device wrote too little to " << file;
        if (meanwhile) meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The file as interleaved stereo samples.
std::vector<std::int16_t> samples_of(const std::string& file) {
    const std::string bytes = file_bytes(file);
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return out;
}

// What a song decodes to from its start, as stereo frames.
std::vector<std::int16_t> decoded(const std::string& path, std::size_t frames) {
    std::vector<std::int16_t> stereo;
    std::vector<std::int16_t> piece(4096 * 2);
    Lark::Mp3Decoder mp3;
    Lark::ModuleDecoder module;
    const bool is_mp3 = path.size() > 4 && path.substr(path.size() - 4) == ".mp3";
    const std::string bytes = file_bytes(path);
    const bool opened = is_mp3 ? mp3.open(as_bytes(bytes))
                               : module.open(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!opened) return {};
    const int channels = is_mp3 ? mp3.channels() : 2;
    while (stereo.size() < frames * 2) {
        const long n = is_mp3 ? mp3.read(piece.data(), 4096) : module.read(piece.data(), 4096);
        if (n <= 0) break;
        for (long i = 0; i < n; ++i) {
            stereo.push_back(piece[static_cast<std::size_t>(i * channels)]);
            stereo.push_back(piece[static_cast<std::size_t>(i * channels + channels - 1)]);
        }
    }
    stereo.resize(std::min(stereo.size(), frames * 2));
    return stereo;
}

// Plays a song from its start through the disk driver until `seconds` of
// output exist; with `stall` nothing of the music back end is called in
// that time (as when the main loop stands still), else its update runs all
// along. The captured samples.
std::vector<std::int16_t> capture(const std::string& song, double seconds, bool stall) {
    varnok_test::TempDir dir;
    const std::string file = dir.path("out.raw");
    Lark::AudioOutput output;
    Lark::MixerMusicInterface music(output.mixer());
    if (!music.load_music(1, song)) return {};
    music.play_music(1, 0, false);
    if (!output.open("disk", file)) return {};
    const auto frames = static_cast<std::size_t>(seconds * rate);
    if (stall) wait_for_output(file, frames, {});
    else wait_for_output(file, frames, [&] { music.update(); });
    output.close();
    return samples_of(file);
}

// Where the song's first frames begin in a capture (the device may play a
// little silence before the first mix); -1 when they are not found.
long start_of(const std::vector<std::int16_t>& captured, const std::vector<std::int16_t>& song) {
    const std::size_t probe = 2 * 2048;
    if (song.size() < probe) return -1;
    for (std::size_t at = 0; at + probe <= captured.size() && at <= 2 * static_cast<std::size_t>(rate); at += 2)
        if (std::equal(song.begin(), song.begin() + static_cast<long>(probe), captured.begin() + static_cast<long>(at)))
            return static_cast<long>(at);
    return -1;
}

}  // namespace

TEST(MusicThroughTheDevice, TheDemoMp3AndModuleSound) {
    for (const std::string& song : {demo_mp3, demo_module}) {
        const std::vector<std::int16_t> out = capture(song, 1.0, false);
        ASSERT_GE(out.size(), static_cast<std::size_t>(rate * 2)) << song;
        int peak = 0;
        std::size_t sounding = 0;
        for (std::int16_t v : out) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
            if (std::abs(static_cast<int>(v)) > 100) ++sounding;
        }
        EXPECT_GT(peak, 3000) << song;
        EXPECT_GT(sounding, out.size() / 4) << song;
    }
}

// Three seconds without any call of the music back end: what the device
// played over them is the song itself, sample for sample, as it is when
// the main loop runs.
TEST(MusicThroughTheDevice, AThreeSecondStallLeavesNoGap) {
    const double span = 4.5;  // the ring holds one second: 3.5 s more come from the decoding thread
    const auto frames = static_cast<std::size_t>(span * rate);
    for (const std::string& song : {demo_mp3, demo_module}) {
        const std::vector<std::int16_t> expected = decoded(song, frames);
        ASSERT_EQ(expected.size(), frames * 2) << song;
        std::vector<std::int16_t> spans[2];
        for (const bool stall : {false, true}) {
            const std::vector<std::int16_t> captured = capture(song, span + 0.2, stall);
            const long at = start_of(captured, expected);
            ASSERT_GE(at, 0) << song << " stall " << stall;
            ASSERT_GE(captured.size(), static_cast<std::size_t>(at) + frames * 2) << song << " stall " << stall;
            spans[stall].assign(captured.begin() + at, captured.begin() + at + static_cast<long>(frames * 2));
            // First difference, for the failure message.
            const auto mismatch = std::mismatch(spans[stall].begin(), spans[stall].end(), expected.begin());
            EXPECT_TRUE(mismatch.first == spans[stall].end())
                << song << " stall " << stall << ": differs at frame "
                << (mismatch.first - spans[stall].begin()) / 2 << " of " << frames;
        }
        EXPECT_TRUE(spans[0] == spans[1]) << song;
    }
}
