// Music back ends: the silent one, and the mixer back end's play, pause,
// resume, loop, stop, offsets, volumes and fades, checked on the mix.
#include "framework/sound/music.h"

#include <gtest/gtest.h>

#include "platform/audio.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/sound/sound_test_support.h"

using namespace sound_test;
using Lark::MixerMusicInterface;

namespace {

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

TEST_F(MusicTest, OnlyOggAndWavSongsAreTaken) {
    varnok_test::LogCapture log;
    dir_.write("a.mod", "module");
    dir_.write("a.mp3", "ID3");
    dir_.write("bad.ogg", std::string(500, 'x'));
    EXPECT_FALSE(music_.load_music(1, dir_.path("a.mod")));
    EXPECT_FALSE(music_.load_music(2, dir_.path("a.mp3")));
    EXPECT_FALSE(music_.load_music(3, dir_.path("bad.ogg")));
    EXPECT_FALSE(music_.load_music(4, dir_.path("missing.ogg")));
    EXPECT_NE(log.text().find("a.mod\" refused"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("a.mp3\" refused"), std::string::npos);
    EXPECT_NE(log.text().find("bad.ogg\" is damaged"), std::string::npos);
    EXPECT_NE(log.text().find("missing.ogg\" cannot be read"), std::string::npos);
    EXPECT_EQ(music_.voice(1), -1);
    // The extension test ignores letter case.
    dir_.write("theme.OGG", file_bytes(demo_data + "/music/theme.ogg"));
    EXPECT_TRUE(music_.load_music(5, dir_.path("theme.OGG")));
    EXPECT_TRUE(music_.load_music(6, song("s.WAV", 10, 1)));
    // An id that is taken keeps its song.
    const int voice = music_.voice(6);
    EXPECT_TRUE(music_.load_music(6, song("t.wav", 10, 2)));
    EXPECT_EQ(music_.voice(6), voice);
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
