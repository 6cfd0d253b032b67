// Music back ends: the silent one, and the mixer back end's play, pause,
// resume, loop, stop, offsets, volumes and fades, checked on the mix.
#include "framework/sound/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "framework/sound/music_decoders.h"
#include "platform/audio.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/sound/sound_test_support.h"

using namespace sound_test;
using Lark::MixerMusicInterface;

namespace {

const std::string demo_mp3 = demo_data + "/music/night_walk.mp3";
const std::string demo_module = demo_data + "/music/lanterns.mod";

class MusicTest : public ::testing::Test {
protected:
    // A mono 44100 Hz song: `frames` samples of `value`.
    std::string song(const std::string& name, int frames, std::int16_t value) {
        dir_.write(name, wav(1, 1, 44100, 16, pcm16(frames, value)));
        return dir_.path(name);
    }
    // The left value of the mix's first frame, after the music's update.
    int level(std::size_t frames = 64) {
        music_.update();
        std::vector<std::int16_t> out(frames * 2);
        mixer_.mix(out.data(), frames);
        return out[0];
    }

    varnok_test::TempDir dir_;
    platform::audio::Mixer mixer_;
    MixerMusicInterface music_{mixer_};
};

}  // namespace

// Ogg, MP3 and WAV are streamed by their extension (in any letter case);
// every other file is taken as a tracker module. Files that cannot be read
// or decoded are refused with a logged error.
TEST_F(MusicTest, EveryKindLoadsAndDamagedFilesAreRefused) {
    const std::string module = file_bytes(demo_module);
    const std::string mp3 = file_bytes(demo_mp3);
    ASSERT_GT(module.size(), 1084u);
    ASSERT_GT(mp3.size(), 4096u);
    struct Case {
        std::string name;
        std::string bytes;  // "<missing>": no file
        bool loads;
        const char* logged;  // after the name
    };
    const Case cases[] = {
        {"theme.OGG", file_bytes(demo_data + "/music/theme.ogg"), true, nullptr},
        {"walk.Mp3", mp3, true, nullptr},
        {"lanterns.mod", module, true, nullptr},
        {"lanterns.xyz", module, true, nullptr},  // any other extension: a module
        {"s.WAV", wav(1, 1, 44100, 16, pcm16(10, 1)), true, nullptr},
        {"a.mod", "module", false, "\" is damaged"},
        {"header_only.mod", module.substr(0, 1084), false, "\" is damaged"},
        {"a.mp3", "ID3", false, "\" is damaged"},
        {"zeros.mp3", std::string(4000, '\0'), false, "\" is damaged"},
        {"bad.ogg", std::string(500, 'x'), false, "\" is damaged"},
        {"missing.ogg", "<missing>", false, "\" cannot be read"},
        {"missing.mod", "<missing>", false, "\" cannot be read"},
    };
    int id = 1;
    for (const Case& c : cases) {
        varnok_test::LogCapture log;
        if (c.bytes != "<missing>") dir_.write(c.name, c.bytes);
        EXPECT_EQ(music_.load_music(id, dir_.path(c.name)), c.loads) << c.name;
        EXPECT_EQ(music_.voice(id) >= 0, c.loads) << c.name;
        if (c.logged) {
            EXPECT_NE(log.text().find(c.name + c.logged), std::string::npos) << c.name << ": " << log.text();
        }
        ++id;
    }
    // An id that is taken keeps its song.
    const int voice = music_.voice(5);
    EXPECT_TRUE(music_.load_music(5, song("t.wav", 10, 2)));
    EXPECT_EQ(music_.voice(5), voice);
}

// The demo MP3 decodes to exactly the samples it was made of (the
// encoder's delay and padding are taken off), and sounds.
TEST(Mp3Decoder, TheDemoSongDecodesWhole) {
    Lark::Mp3Decoder decoder;
    ASSERT_TRUE(decoder.open(as_bytes(file_bytes(demo_mp3))));
    EXPECT_EQ(decoder.channels(), 1);
    EXPECT_EQ(decoder.rate(), 44100);
    std::vector<std::int16_t> out(4096);
    std::int64_t frames = 0;
    int peak = 0;
    for (long n; (n = decoder.read(out.data(), out.size())) > 0;) {
        frames += n;
        for (long i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(out[static_cast<std::size_t>(i)])));
    }
    EXPECT_EQ(frames, 8 * 44100);
    EXPECT_GT(peak, 5000);
    // Back to the start, the same first samples come again.
    std::vector<std::int16_t> first(4096), again(4096);
    Lark::Mp3Decoder fresh;
    ASSERT_TRUE(fresh.open(as_bytes(file_bytes(demo_mp3))));
    ASSERT_EQ(fresh.read(first.data(), first.size()), 4096);
    ASSERT_TRUE(decoder.seek(0));
    ASSERT_EQ(decoder.read(again.data(), again.size()), 4096);
    EXPECT_EQ(first, again);
}

// A module played once stops after one pass through it; a looping one goes
// on into the next pass (the module starts over) and keeps sounding.
TEST_F(MusicTest, AModulePlaysOnePassOrLoops) {
    for (const bool once : {true, false}) {
        MixerMusicInterface music(mixer_);
        ASSERT_TRUE(music.load_music(1, demo_module));
        music.play_music(1, 0, once);
        std::vector<std::int16_t> out(22050 * 2);
        double stopped_at = -1;
        int early_peak = 0, late_peak = 0;
        for (int half_seconds = 1; half_seconds <= 80; ++half_seconds) {
            music.update();
            mixer_.mix(out.data(), 22050);
            int peak = 0;
            for (std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
            // The first ten seconds, and the last twenty.
            if (half_seconds <= 20) early_peak = std::max(early_peak, peak);
            if (half_seconds > 40) late_peak = std::max(late_peak, peak);
            if (stopped_at < 0 && !music.is_playing(1)) stopped_at = half_seconds / 2.0;
        }
        EXPECT_GT(early_peak, 2000) << once;
        if (once) {
            // Two patterns of 64 rows at 6 ticks of 2.5 / 112 s.
            EXPECT_GT(stopped_at, 16.0);
            EXPECT_LT(stopped_at, 19.0);
            EXPECT_EQ(late_peak, 0);
        } else {
            EXPECT_LT(stopped_at, 0);
            EXPECT_GT(late_peak, 2000);
        }
    }
}

// Amplification scales a module's level (0.5 is the module's own level);
// other songs take no amplification.
TEST_F(MusicTest, AmplifyChangesAModulesLevel) {
    ASSERT_TRUE(music_.load_music(1, demo_module));
    ASSERT_TRUE(music_.load_music(2, demo_mp3));
    auto loudness = [&](int id) {
        music_.play_music(id, 0, false);
        std::vector<std::int16_t> out(4410 * 2);
        double sum = 0;
        for (int i = 0; i < 20; ++i) {
            music_.update();
            mixer_.mix(out.data(), 4410);
            for (std::int16_t v : out) sum += std::abs(static_cast<int>(v));
        }
        music_.stop_music(id);
        return sum;
    };
    const double own = loudness(1);
    ASSERT_GT(own, 1e6);
    struct Case {
        double amplify;
        double ratio;
    };
    const Case cases[] = {{0.25, 0.5}, {0.4, 0.8}, {0.0, 0.0}, {0.5, 1.0}};
    for (const Case& c : cases) {
        music_.set_song_amplify(1, c.amplify);
        EXPECT_NEAR(loudness(1) / own, c.ratio, 0.01) << c.amplify;
    }
    const double mp3 = loudness(2);
    ASSERT_GT(mp3, 1e6);
    music_.set_song_amplify(2, 0.1);
    EXPECT_EQ(loudness(2), mp3);
}

TEST_F(MusicTest, PlayPauseResumeAndStop) {
    ASSERT_TRUE(music_.load_music(1, song("a.wav", 44100, 10000)));
    EXPECT_FALSE(music_.is_playing(1));
    EXPECT_EQ(music_.song_volume(1), 0.0);
    music_.play_music(1, 0, false);
    EXPECT_TRUE(music_.is_playing(1));
    EXPECT_EQ(music_.song_volume(1), 1.0);
    EXPECT_EQ(level(), 10000);
    music_.pause_music(1);
    EXPECT_EQ(music_.channel_state(1), MixerMusicInterface::state_paused);
    EXPECT_FALSE(music_.is_playing(1));
    EXPECT_EQ(level(), 0);
    music_.resume_music(1);
    EXPECT_TRUE(music_.is_playing(1));
    EXPECT_EQ(level(), 10000);
    music_.stop_music(1);
    EXPECT_FALSE(music_.is_playing(1));
    EXPECT_EQ(music_.song_volume(1), 0.0);
    EXPECT_EQ(level(), 0);
    // Unknown ids are ignored.
    music_.play_music(9, 0, false);
    EXPECT_FALSE(music_.is_playing(9));
}

TEST_F(MusicTest, PauseAllAndResumeAllTouchOnlyPlayingAndPausedSongs) {
    ASSERT_TRUE(music_.load_music(1, song("a.wav", 44100, 1000)));
    ASSERT_TRUE(music_.load_music(2, song("b.wav", 44100, 2000)));
    ASSERT_TRUE(music_.load_music(3, song("c.wav", 44100, 4000)));
    music_.play_music(1, 0, false);
    music_.play_music(2, 0, false);
    music_.pause_music(2);
    EXPECT_EQ(level(), 1000);
    music_.pause_all_music();
    EXPECT_EQ(level(), 0);
    music_.resume_all_music();
    EXPECT_EQ(level(), 3000);  // 1 and 2; 3 was never played
    EXPECT_FALSE(music_.is_playing(3));
    music_.stop_all_music();
    EXPECT_EQ(level(), 0);
}

// A looping song goes on past its end; a song played once stops there.
TEST_F(MusicTest, LoopingAndPlayingOnce) {
    ASSERT_TRUE(music_.load_music(1, song("a.wav", 1000, 5000)));
    ASSERT_TRUE(music_.load_music(2, song("b.wav", 1000, 7000)));
    music_.play_music(1, 0, false);
    music_.play_music(2, 0, true);
    for (int i = 0; i < 20; ++i) level(500);
    EXPECT_TRUE(music_.is_playing(1));
    EXPECT_FALSE(music_.is_playing(2));
    EXPECT_EQ(level(), 5000);
    // Played again from the start, it sounds again.
    music_.play_music(2, 0, true);
    EXPECT_EQ(level(), 12000);
}

TEST_F(MusicTest, OffsetsAreBytesIntoTheDecodedSong) {
    dir_.write("two.wav", wav(1, 1, 44100, 16, pcm16(500, 1000) + pcm16(500, 3000)));
    ASSERT_TRUE(music_.load_music(1, dir_.path("two.wav")));
    music_.play_music(1, 1000, true);  // frame 500
    EXPECT_EQ(level(10), 3000);
    music_.play_music(1, 0, true);
    EXPECT_EQ(level(10), 1000);
    // Offset -1 carries on where the song was stopped.
    level(480);
    music_.stop_music(1);
    music_.play_music(1, -1, true);
    EXPECT_EQ(level(20), 1000);
    EXPECT_EQ(level(20), 3000);
}

TEST_F(MusicTest, SongAndGlobalVolumes) {
    ASSERT_TRUE(music_.load_music(1, song("a.wav", 44100, 10000)));
    music_.play_music(1, 0, false);
    music_.set_song_volume(1, 0.5);
    EXPECT_EQ(level(), 5000);
    music_.set_song_volume(1, 0.333);  // whole percent
    EXPECT_EQ(level(), 3300);
    music_.set_song_volume(1, 1.0);
    music_.set_volume(0.25);
    EXPECT_EQ(level(), 2500);
    EXPECT_EQ(music_.global_volume(), 0.25);
    music_.set_volume(1.0);
    // The maximum lowers a louder song at once, and play starts at it.
    music_.set_song_max_volume(1, 0.4);
    EXPECT_EQ(music_.song_volume(1), 0.4);
    EXPECT_EQ(level(), 4000);
    music_.play_music(1, 0, false);
    EXPECT_EQ(music_.song_volume(1), 0.4);
}

// Fades move the volume by the speed once per update: from 0 to the
// maximum in maximum / speed updates; out and, with the stop flag, stopped
// at the update where the volume first goes below 0.
TEST_F(MusicTest, FadesStepByTheSpeedEachUpdate) {
    ASSERT_TRUE(music_.load_music(1, song("a.wav", 44100, 10000)));
    music_.play_music(1, 0, false);
    music_.stop_music(1);
    music_.fade_in(1, 0, 0.25, false);
    EXPECT_TRUE(music_.is_playing(1));
    const int up[] = {2500, 5000, 7500, 10000, 10000};
    for (int expected : up) EXPECT_EQ(level(), expected);
    EXPECT_EQ(music_.song_speed(1), 0.0);

    music_.fade_out(1, true, 0.25);
    EXPECT_EQ(music_.song_speed(1), -0.25);
    const int down[] = {7500, 5000, 2500, 0};
    for (int expected : down) {
        EXPECT_EQ(level(), expected);
        EXPECT_TRUE(music_.is_playing(1));
    }
    EXPECT_EQ(level(), 0);
    EXPECT_FALSE(music_.is_playing(1));
    EXPECT_EQ(music_.song_volume(1), 0.0);

    // Fading out a song at volume 0 starts no fade.
    music_.play_music(1, 0, false);
    music_.set_song_volume(1, 0.0);
    music_.fade_out(1, true, 0.25);
    EXPECT_EQ(music_.song_speed(1), 0.0);
    level();
    EXPECT_TRUE(music_.is_playing(1));

    // Fading out without the stop flag leaves the song playing, silent.
    music_.set_song_volume(1, 0.5);
    music_.fade_out(1, false, 0.5);
    level();
    level();
    EXPECT_TRUE(music_.is_playing(1));
    EXPECT_EQ(music_.song_volume(1), 0.0);

    // fade_in keeps the song's current volume as its start.
    music_.set_song_volume(1, 0.5);
    music_.fade_in(1, -1, 0.25, false);
    EXPECT_EQ(level(), 7500);
}

TEST_F(MusicTest, FadeOutAllAndUnload) {
    ASSERT_TRUE(music_.load_music(1, song("a.wav", 44100, 1000)));
    ASSERT_TRUE(music_.load_music(2, song("b.wav", 44100, 2000)));
    music_.play_music(1, 0, false);
    music_.play_music(2, 0, false);
    music_.fade_out_all(true, 0.5);
    EXPECT_EQ(level(), 1500);
    level();
    level();
    EXPECT_FALSE(music_.is_playing(1));
    EXPECT_FALSE(music_.is_playing(2));
    const int voice = music_.voice(1);
    music_.unload_music(1);
    EXPECT_EQ(music_.voice(1), -1);
    EXPECT_EQ(mixer_.frequency(voice), 0u);
    music_.unload_all_music();
    EXPECT_EQ(music_.voice(2), -1);
}

TEST_F(MusicTest, OggSongsStreamThroughTheDecoder) {
    ASSERT_TRUE(music_.load_music(1, demo_data + "/music/theme.ogg"));
    music_.play_music(1, 0, false);  // looping
    int peak = 0;
    for (int i = 0; i < 100; ++i) {  // about five seconds: past the song's end
        music_.update();
        std::vector<std::int16_t> out(2205 * 2);
        mixer_.mix(out.data(), 2205);
        for (std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    EXPECT_GT(peak, 3000);
    EXPECT_TRUE(music_.is_playing(1));
}

TEST(MusicSilent, EveryCallIsAcceptedAndNothingPlays) {
    varnok_test::TempDir dir;
    dir.write("a.wav", wav(1, 1, 22050, 16, pcm16(100, 1)));
    const auto music = Lark::create_music_interface(nullptr, false);
    EXPECT_FALSE(music->load_music(1, dir.path("a.wav")));
    music->play_music(1, 0, false);
    music->fade_in(1, 0, 0.1, false);
    music->fade_out_all(true, 0.1);
    music->set_volume(0.5);
    music->update();
    EXPECT_FALSE(music->is_playing(1));
}

TEST(MusicChoice, AskingForFmodIsLoggedAndTheMixerBackEndServes) {
    varnok_test::LogCapture log;
    varnok_test::TempDir dir;
    dir.write("a.wav", wav(1, 1, 22050, 16, pcm16(100, 1)));
    platform::audio::Mixer mixer;
    const auto music = Lark::create_music_interface(&mixer, true);
    EXPECT_NE(log.text().find("FMOD sound library is not available"), std::string::npos);
    EXPECT_TRUE(music->load_music(1, dir.path("a.wav")));
    music->play_music(1, 0, false);
    EXPECT_TRUE(music->is_playing(1));
}
