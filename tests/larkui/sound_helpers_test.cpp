// Sounds by path and the music playlist, over a fake sound manager and a
// fake music interface inside a bare application.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/app/lark_app.h"
#include "tovre/paths.h"
#include "framework/sound/music.h"
#include "framework/sound/sound_files.h"
#include "framework/sound/sound_manager.h"
#include "tests/common/temp_dir.h"
#include "tovre/file.h"
#include "tests/larkui/fake_sound.h"
#include "larkui/playlist.h"
#include "larkui/sound_helpers.h"
#include "tovre/random.h"

namespace {

using tovre::larkui::MusicPlaylist;
using sound_test::FakeMusic;
using sound_test::FakeSounds;

class SoundFixture : public ::testing::Test {
protected:
    SoundFixture() : current(dir.path()) { Lark::set_data_folder(dir.path("user")); }
    ~SoundFixture() override {
        tovre::larkui::stop_all_sounds();
        Lark::set_data_folder("");
    }

    varnok_test::TempDir dir;
    varnok_test::ScopedCurrentFolder current;
    sound_test::SoundApp sound;
    FakeSounds* sounds = sound.sounds;
    FakeMusic* music = sound.music;
};

TEST_F(SoundFixture, HandlesCountFromOneAndAreNeverReused) {
    dir.write("sounds/click.wav", "x");
    const int first = tovre::larkui::play_sound("sounds/click.ogg", true);
    const int second = tovre::larkui::play_sound("sounds/click.wav", false);
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    // The sound manager was asked for the name with "\" and no extension.
    ASSERT_EQ(sounds->ids.size(), 1u);
    EXPECT_EQ(sounds->ids[0], "sounds\\click");
    EXPECT_TRUE(sounds->instances[0]->looping);
    EXPECT_FALSE(sounds->instances[1]->looping);

    tovre::larkui::stop_sound(first);
    EXPECT_TRUE(sounds->instances[0]->released);
    EXPECT_FALSE(sounds->instances[1]->released);
    tovre::larkui::stop_sound(first);  // no longer there: nothing happens
    const int third = tovre::larkui::play_sound("sounds/click", false);
    EXPECT_EQ(third, second + 1);
    // Finished sounds are swept from the table by the next play.
    sounds->instances[1]->playing = false;
    EXPECT_EQ(tovre::larkui::playing_sound_count(), 2u);
    tovre::larkui::play_sound("sounds/click", false);
    EXPECT_TRUE(sounds->instances[1]->released);
    EXPECT_EQ(tovre::larkui::playing_sound_count(), 2u);
}

TEST_F(SoundFixture, AMissingSoundWritesASilentPlaceholderIntoTheUserCacheOnce) {
    EXPECT_EQ(tovre::larkui::play_sound("sounds/x.ogg", false), 0);
    const std::string cache = Lark::sound_cache_path("sounds\\x");
    ASSERT_FALSE(cache.empty());
    EXPECT_EQ(cache.rfind(dir.path("user"), 0), 0u) << cache;
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 42, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 18, 0, 0, 0, 1, 0, 1, 0, 0x22,
        0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 0, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(tovre::larkui::placeholder_sound_file(), expected);
    std::string relative = cache.substr(dir.path().size() + 1);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string written = dir.read(relative);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), expected);
    EXPECT_FALSE(dir.exists("sounds/x.wav"));  // the data tree is left alone
    // The second call finds the placeholder and plays it.
    EXPECT_GE(tovre::larkui::play_sound("sounds/x.ogg", false), 1);
    // A name that climbs out of its folder writes nothing anywhere.
    EXPECT_EQ(tovre::larkui::play_sound("../escape.ogg", false), 0);
    EXPECT_TRUE(Lark::sound_cache_path("..\\escape").empty());
}

TEST_F(SoundFixture, MusicIdsComeFromAGrowingCounter) {
    const int a = tovre::larkui::load_music_file("m/a.ogg");
    const int b = tovre::larkui::load_music_file("m/b.ogg");
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(music->loaded[a], "m/a.ogg");
}

TEST_F(SoundFixture, PlaylistFilesKeepEveryLineUpToAnOverlongOne) {
    dir.write("list.txt", "a.ogg\r\n\nb.ogg\n" + std::string(1024, 'x') + "\nc.ogg");
    MusicPlaylist list;
    ASSERT_TRUE(list.load("list.txt"));
    EXPECT_EQ(list.tracks(), (std::vector<std::string>{"a.ogg", "", "b.ogg"}));
    dir.write("last.txt", "a.ogg\nb.ogg");
    ASSERT_TRUE(list.load("last.txt"));
    EXPECT_EQ(list.tracks(), (std::vector<std::string>{"a.ogg", "b.ogg"}));
    // A file that cannot be opened changes nothing.
    EXPECT_FALSE(list.load("missing.txt"));
    EXPECT_EQ(list.file_name(), "last.txt");
    EXPECT_EQ(list.tracks().size(), 2u);
}

TEST_F(SoundFixture, SequentialPlaylistWrapsWithFadesAndSkipsAnEmptyEntry) {
    dir.write("list.txt", "a.ogg\n\nb.ogg\n");
    MusicPlaylist list;
    ASSERT_TRUE(list.load("list.txt"));
    list.set_fade_in_speed(0.01);
    list.set_fade_out_speed(0.02);
    list.update();  // stopped: nothing
    EXPECT_TRUE(music->calls.empty());
    music->broken.insert("");
    list.start();
    EXPECT_EQ(list.current_index(), 0);
    list.update();  // still playing
    EXPECT_EQ(list.current_index(), 0);
    music->end("a.ogg");
    list.update();  // a ended: the empty entry starts and fails
    EXPECT_EQ(list.current_index(), 1);
    list.update();  // it is skipped
    EXPECT_EQ(list.current_index(), 2);
    music->end("b.ogg");
    list.update();  // wraps to the first track
    EXPECT_EQ(list.current_index(), 0);
    ASSERT_GE(music->calls.size(), 2u);
    EXPECT_EQ(music->calls[0].substr(music->calls[0].size() - 6), " a.ogg");
    EXPECT_EQ(music->calls[1], "in a.ogg 0 0.010 once");
    // Every change of track faded the previous one out, stopping at silence.
    int outs = 0;
    for (const std::string& c : music->calls)
        if (c.rfind("out ", 0) == 0) {
            ++outs;
            EXPECT_NE(c.find(" stop 0.020"), std::string::npos) << c;
        }
    EXPECT_EQ(outs, 3);
    // Faded tracks leave the fading list and are unloaded once they stopped.
    ASSERT_EQ(list.fading().size(), 1u);
    const int b = list.fading().front();
    list.update();
    EXPECT_EQ(list.fading().size(), 0u);
    EXPECT_EQ(music->calls.back(), "unload " + std::to_string(b));
    // stop fades out the current track and a new start begins again at the first.
    list.stop();
    EXPECT_EQ(music->calls.back(), "out a.ogg stop 0.020");
    EXPECT_EQ(list.current_index(), -1);
    list.stop();  // nothing plays: only the index
    EXPECT_EQ(music->calls.back(), "out a.ogg stop 0.020");
    list.start();
    EXPECT_EQ(list.current_index(), 0);
}

TEST_F(SoundFixture, OneTrackReplaysAndRandomOrderDrawsFromTheGenerator) {
    dir.write("one.txt", "a.ogg");
    MusicPlaylist list;
    ASSERT_TRUE(list.load("one.txt"));
    list.start();
    const int first = list.current_music();
    music->end("a.ogg");
    list.update();
    EXPECT_EQ(list.current_index(), 0);
    EXPECT_NE(list.current_music(), first);

    dir.write("five.txt", "0\n1\n2\n3\n4\n");
    MusicPlaylist random;
    ASSERT_TRUE(random.load("five.txt"));
    random.set_random(MusicPlaylist::order_random);
    tovre::srand(7);
    std::vector<int> expected;
    for (int i = 0; i < 4; ++i) expected.push_back(tovre::rand() % 5);
    tovre::srand(7);
    std::vector<int> got;
    random.start();
    got.push_back(random.current_index());
    for (int i = 0; i < 3; ++i) {
        music->end(std::to_string(random.current_index()));
        random.update();
        got.push_back(random.current_index());
    }
    EXPECT_EQ(got, expected);

    // Any other order plays nothing new.
    MusicPlaylist other;
    ASSERT_TRUE(other.load("five.txt"));
    other.set_random(2);
    other.start();
    EXPECT_EQ(other.current_music(), -1);
}

TEST_F(SoundFixture, APlaylistWhoseTracksAllFailStopsAfterOneRound) {
    dir.write("bad.txt", "x.ogg\ny.ogg\n");
    music->broken = {"x.ogg", "y.ogg"};
    MusicPlaylist list;
    ASSERT_TRUE(list.load("bad.txt"));
    list.start();
    list.update();
    EXPECT_TRUE(list.active());
    list.update();
    EXPECT_FALSE(list.active());
    const std::size_t calls = music->calls.size();
    for (int i = 0; i < 10; ++i) list.update();
    EXPECT_EQ(music->calls.size(), calls);
}

}  // namespace

namespace {

TEST_F(SoundFixture, TheDemoPlaylistsNameMusicThatExists) {
    // The game's playlist, and the main menu's.
    for (const char* file : {"/data/music/playlist.txt", "/data/music/menu.txt"}) {
        tovre::larkui::MusicPlaylist list;
        ASSERT_TRUE(list.load(std::string(VARNOK_SOURCE_DIR) + file)) << file;
        ASSERT_EQ(list.tracks().size(), 2u) << file;
        for (const std::string& track : list.tracks())
            EXPECT_TRUE(tovre::file_exists(std::string(VARNOK_SOURCE_DIR) + "/" + track)) << track;
        list.start();
        music->end(list.tracks()[0]);
        list.update();
        EXPECT_EQ(list.current_index(), 1) << file;
    }
}

}  // namespace
