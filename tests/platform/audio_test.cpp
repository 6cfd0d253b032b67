// The in-process mixer (checked on its output buffer) and the SDL audio
// device (through SDL's "disk" driver, which writes what it plays to a file).
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/common/temp_dir.h"

using namespace platform::audio;

namespace {

// A mono 16-bit sound whose every sample is `value`.
SampleRef constant(int frames, std::int16_t value, int rate = 44100) {
    auto d = std::make_shared<SampleData>();
    d->format = PcmFormat{1, rate, 16};
    for (int i = 0; i < frames; ++i) {
        d->bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        d->bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    }
    return d;
}

std::vector<std::int16_t> mix(Mixer& m, std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2, 12345);
    m.mix(out.data(), frames);
    return out;
}

}  // namespace

TEST(AudioGain, HundredthsOfADecibel) {
    EXPECT_FLOAT_EQ(gain_of_volume(0), 1.0f);
    EXPECT_NEAR(gain_of_volume(-600), 0.5012f, 1e-4);
    EXPECT_NEAR(gain_of_volume(-2000), 0.1f, 1e-6);
    EXPECT_EQ(gain_of_volume(-10000), 0.0f);
    EXPECT_EQ(gain_of_volume(-20000), 0.0f);
}

// Volume and pan in hundredths of a decibel, as the left and right output
// of a constant sample of 10000.
TEST(AudioMixer, VolumeAndPanScaleTheMixedSamples) {
    struct Case {
        std::int32_t volume, pan;
        int left, right;
    } cases[] = {
        {0, 0, 10000, 10000},       {-600, 0, 5012, 5012},     {0, -10000, 10000, 0},
        {0, 10000, 0, 10000},       {0, -2000, 10000, 1000},   {-2000, 2000, 100, 1000},
        {-10000, 0, 0, 0},          {0, -600, 10000, 5012},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        Mixer m;
        const int v = m.create_voice(constant(1000, 10000));
        ASSERT_GE(v, 0);
        m.set_volume(v, c.volume);
        m.set_pan(v, c.pan);
        ASSERT_TRUE(m.play(v, false));
        const auto out = mix(m, 100);
        for (int i = 0; i < 100; ++i) {
            ASSERT_NEAR(out[i * 2], c.left, 1);
            ASSERT_NEAR(out[i * 2 + 1], c.right, 1);
        }
    }
}

TEST(AudioMixer, VoicesAddUpAndClipAndTheWaveOutVolumeScalesAll) {
    Mixer m;
    const int a = m.create_voice(constant(100, 20000));
    const int b = m.create_voice(constant(100, 20000));
    const int c = m.create_voice(constant(100, -3000));
    m.play(a, false);
    m.play(c, false);
    EXPECT_EQ(mix(m, 4)[0], 17000);
    m.play(b, false);
    EXPECT_EQ(mix(m, 4)[1], 32767);  // clipped, not wrapped
    m.pause(a);
    m.set_output_volume(65535 / 2);
    EXPECT_NEAR(mix(m, 4)[0], 8500, 1);
    EXPECT_EQ(m.output_volume(), 65535u / 2);
    m.set_output_volume(70000);
    EXPECT_EQ(m.output_volume(), 65535u);
}

// The frequency sets how fast the sound's frames are used up: at half the
// output rate two output frames take one sound frame.
TEST(AudioMixer, FrequencyIsTheRateFramesAreConsumedAt) {
    Mixer m;
    const int v = m.create_voice(constant(10000, 1000, 22050));
    EXPECT_EQ(m.frequency(v), 22050u);
    m.play(v, false);
    mix(m, 2000);
    EXPECT_EQ(m.position(v), 1000u);
    m.set_frequency(v, 88200);
    mix(m, 1000);
    EXPECT_EQ(m.position(v), 3000u);
    m.set_frequency(v, 5);
    EXPECT_EQ(m.frequency(v), min_frequency);
    m.set_frequency(v, 500000);
    EXPECT_EQ(m.frequency(v), max_frequency);
}

TEST(AudioMixer, LinearResamplingBetweenFrames) {
    auto d = std::make_shared<SampleData>();
    d->format = PcmFormat{1, 22050, 8};
    d->bytes = {128, 128 + 64, 128};  // 0, 16384, 0 as 8-bit unsigned
    Mixer m;
    const int v = m.create_voice(d);
    m.play(v, false);
    const auto out = mix(m, 8);
    const int expected[] = {0, 8192, 16384, 8192, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 2], expected[i]) << i;
    EXPECT_FALSE(m.is_playing(v));
}

TEST(AudioMixer, OneShotStopsAndRewindsWhileALoopGoesOn) {
    Mixer m;
    const int once = m.create_voice(constant(100, 1000));
    const int loop = m.create_voice(constant(100, 1000));
    m.play(once, false);
    m.play(loop, true);
    const auto out = mix(m, 250);
    EXPECT_FALSE(m.is_playing(once));
    EXPECT_EQ(m.position(once), 0u);
    EXPECT_TRUE(m.is_playing(loop));
    EXPECT_EQ(m.position(loop), 50u);
    EXPECT_EQ(out[99 * 2], 2000);
    EXPECT_EQ(out[100 * 2], 1000);
    EXPECT_EQ(out[249 * 2], 1000);
    m.set_position(loop, 10);
    EXPECT_EQ(m.position(loop), 10u);
}

TEST(AudioMixer, StaleAndUnknownVoicesAreIgnored) {
    Mixer m(2);
    const int a = m.create_voice(constant(10, 1));
    const int b = m.create_voice(constant(10, 1));
    EXPECT_EQ(m.create_voice(constant(10, 1)), -1);  // no free slot
    EXPECT_EQ(m.create_voice(nullptr), -1);
    m.destroy_voice(a);
    const int c = m.create_voice(constant(10, 1));
    ASSERT_GE(c, 0);
    EXPECT_NE(c, a);  // same slot, new generation
    EXPECT_FALSE(m.play(a, false));
    EXPECT_TRUE(m.play(c, false));
    EXPECT_FALSE(m.play(-1, false));
    EXPECT_FALSE(m.play(1 << 20, false));
    EXPECT_EQ(m.frequency(a), 0u);
    (void)b;
}

TEST(AudioMixer, StreamsPlayWhatIsWrittenAndStopOnlyWhenEnded) {
    Mixer m;
    const int s = m.create_stream(2, 44100, 8);
    ASSERT_GE(s, 0);
    EXPECT_EQ(m.stream_space(s), 8u);
    const std::int16_t frames[] = {100, -100, 200, -200, 300, -300, 400, -400, 500, -500, 600, -600};
    EXPECT_EQ(m.write_stream(s, frames, 6), 6u);
    EXPECT_EQ(m.write_stream(s, frames, 6), 2u);  // the ring is full
    EXPECT_EQ(m.stream_queued(s), 8u);
    m.play(s, false);
    auto out = mix(m, 4);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], -100);
    EXPECT_EQ(out[6], 400);
    EXPECT_EQ(m.stream_space(s), 4u);
    out = mix(m, 10);  // runs dry after 4 frames: waits for more, silent
    EXPECT_EQ(out[6], 200);
    EXPECT_EQ(out[8], 0);
    EXPECT_TRUE(m.is_playing(s));
    m.write_stream(s, frames, 2);
    m.end_stream(s);
    mix(m, 10);
    EXPECT_FALSE(m.is_playing(s));
}

// A real device: SDL's disk driver plays the mix into a file, which then
// holds the tone (and not only silence).
TEST(AudioDevice, DiskDriverWritesTheMixedSound) {
    varnok_test::TempDir dir;
    const std::string file = dir.path("out.raw");
    Mixer m;
    const int v = m.create_voice(constant(4410, 8000));
    m.play(v, true);
    AudioDevice device;
    ASSERT_TRUE(device.open(m, "disk", file)) << device.error();
    EXPECT_EQ(device.driver(), "disk");
    // The driver writes as the device plays: wait until the file holds a
    // good stretch of sound (at most a minute on a loaded machine).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    const auto written = [&] {
        std::error_code error;  // none yet: the driver has not created it
        const auto size = std::filesystem::file_size(file, error);
        return error ? 0 : size;
    };
    while (written() < 16384 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    device.close();
    EXPECT_FALSE(device.is_open());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4096u);
    int loud = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto s = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                 (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        if (s == 8000) ++loud;
    }
    EXPECT_GT(loud, 1000);
}

TEST(AudioDevice, NoSuchDriverIsAnErrorNotACrash) {
    Mixer m;
    AudioDevice device;
    EXPECT_FALSE(device.open(m, "no-such-driver"));
    EXPECT_FALSE(device.is_open());
    EXPECT_FALSE(device.error().empty());
    EXPECT_EQ(device.driver(), "");
}
