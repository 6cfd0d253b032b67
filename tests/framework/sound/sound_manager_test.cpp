// The sound-effect manager and its instances on the mixer: volumes, ids,
// instance slots and their sweep, pitch, pan, loading through the cache.
#include "framework/sound/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tovre/paths.h"
#include "framework/sound/audio_output.h"
#include "framework/util/read_source.h"
#include "platform/audio.h"
#include "tests/common/fake_clock.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/sound/sound_test_support.h"

using namespace sound_test;
using Lark::DSoundManager;
using Lark::SoundInstance;

namespace {

// A folder that is both the current folder (where sound names are found)
// and, below "user", the writable data folder (where the cache goes).
class SoundFolder : public ::testing::Test {
protected:
    SoundFolder() : current_(dir_.path()), saved_data_folder_(Lark::data_folder_setting()) {
        Lark::set_data_folder(dir_.path("user"));
    }
    ~SoundFolder() override { Lark::set_data_folder(saved_data_folder_); }

    varnok_test::TempDir dir_;
    varnok_test::ScopedCurrentFolder current_;
    std::string saved_data_folder_;
    platform::audio::Mixer mixer_;
};

// Records every file the readers open (through the disk).
class RecordingSource : public Lark::FileSource {
public:
    RecordingSource() : previous_(Lark::set_file_source(this)) {}
    ~RecordingSource() override { Lark::set_file_source(previous_); }
    std::unique_ptr<Lark::ReadStream> open(const std::string& path) override {
        opened.push_back(path);
        return Lark::disk_file_source().open(path);
    }
    std::vector<std::string> opened;

private:
    Lark::FileSource* previous_;
};

std::vector<std::int16_t> mix(platform::audio::Mixer& m, std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2);
    m.mix(out.data(), frames);
    return out;
}

}  // namespace

TEST(SoundVolume, TableOfTheVolumeFormula) {
    const struct {
        double p;
        std::int32_t hundredths;
    } table[] = {{1.0, 0}, {0.5, -605}, {0.1, -1682}, {0.2, -1289}, {0.05, -1956}, {0.7, -318}, {0.04, -10000},
                 {0.0, -10000}, {-1.0, -10000}, {2.0, 0}};
    for (const auto& t : table) EXPECT_EQ(Lark::sound_volume_hundredths(t.p), t.hundredths) << t.p;
}

using SoundManagerTest = SoundFolder;

TEST_F(SoundManagerTest, IdsAreHandedOutFromTheTopWhileFreeIdsCountFromTheBottom) {
    dir_.write("a.wav", wav(1, 1, 22050, 16, pcm16(16, 1)));
    dir_.write("b.wav", wav(1, 1, 22050, 16, pcm16(16, 2)));
    DSoundManager m(&mixer_, false);
    EXPECT_EQ(m.find_sound_id("a"), 255);
    EXPECT_EQ(m.find_sound_id("b"), 254);
    EXPECT_EQ(m.find_sound_id("a"), 255);
    EXPECT_EQ(m.get_free_sound_id(), 0);
    EXPECT_EQ(m.get_loaded_sound_count(), 2);
    EXPECT_EQ(m.sound_name(254), "b");
    // A failed load keeps its name: asking again answers that id.
    EXPECT_EQ(m.find_sound_id("missing"), -1);
    EXPECT_EQ(m.sound_name(253), "missing");
    EXPECT_EQ(m.find_sound_id("missing"), 253);
    m.release_sounds();
    EXPECT_EQ(m.get_loaded_sound_count(), 0);
    EXPECT_EQ(m.find_sound_id("a"), 255);  // the name stays after release_sounds
    EXPECT_FALSE(m.sound_data(255));
    m.release_sound(255);  // no sound there: nothing changes
    EXPECT_EQ(m.sound_name(255), "a");
    EXPECT_TRUE(m.load_sound(255, "a"));
    m.release_sound(255);
    EXPECT_EQ(m.sound_name(255), "");
    EXPECT_FALSE(m.load_sound(256, "a"));
    EXPECT_FALSE(m.set_base_volume(256, 1.0));
    EXPECT_FALSE(m.set_base_pan(-1, 0));
    EXPECT_EQ(m.get_sound_instance(300), nullptr);
}

TEST_F(SoundManagerTest, MissingOrBrokenSoundsAreLoggedAndPlayNothing) {
    dir_.write("broken.wav", "RIFF....WAVEfmt garbage");
    varnok_test::LogCapture log;
    DSoundManager m(&mixer_, false);
    EXPECT_FALSE(m.load_sound(10, "broken"));
    EXPECT_FALSE(m.load_sound(11, "nowhere"));
    EXPECT_EQ(m.get_sound_instance(10), nullptr);
    EXPECT_EQ(m.get_sound_instance(11), nullptr);
    EXPECT_NE(log.text().find("\"broken\" is missing or cannot be read"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("\"nowhere\""), std::string::npos);
    // A name that would lead out of the cache folder is refused before any
    // file is looked at.
    RecordingSource files;
    EXPECT_FALSE(m.load_sound(12, "..\\..\\secret"));
    EXPECT_NE(log.text().find("sound name refused"), std::string::npos);
    EXPECT_TRUE(files.opened.empty());
}

TEST_F(SoundManagerTest, TheThirtyThirdInstanceIsRefused) {
    dir_.write("a.wav", wav(1, 1, 22050, 16, pcm16(64, 1000)));
    DSoundManager m(&mixer_, false);
    const int id = m.find_sound_id("a");
    std::vector<SoundInstance*> held;
    for (int i = 0; i < 32; ++i) {
        SoundInstance* s = m.get_sound_instance(id);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_TRUE(s->play(true, false));
        held.push_back(s);
    }
    EXPECT_EQ(m.get_sound_instance(id), nullptr);
    held[7]->release();  // a released slot is reused at once
    SoundInstance* again = m.get_sound_instance(id);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(m.get_sound_instance(id), nullptr);
}

// Finished auto-release instances go at the first sweep (more than 1000 ms
// after the last one), or earlier when the slot search reaches them; other
// instances stay.
TEST_F(SoundManagerTest, AutoReleaseSweep) {
    varnok_test::FakeClock clock;
    varnok_test::ScopedFakeClock scoped(clock);
    clock.set_ms(5000);
    dir_.write("a.wav", wav(1, 1, 44100, 16, pcm16(100, 1000)));
    DSoundManager m(&mixer_, false);
    const int id = m.find_sound_id("a");
    auto get = [&] { return static_cast<Lark::DSoundInstance*>(m.get_sound_instance(id)); };
    Lark::DSoundInstance* x = get();  // slot 0 (a sweep runs: 5000 ms since 0)
    Lark::DSoundInstance* b = get();  // slot 1
    Lark::DSoundInstance* held = get();  // slot 2, played without auto release
    ASSERT_TRUE(x && b && held);
    const int voice_x = x->voice(), voice_b = b->voice();
    x->play(false, true);
    b->play(false, true);
    held->play(false, false);
    EXPECT_TRUE(b->is_playing());
    mix(mixer_, 200);  // all three finish
    EXPECT_FALSE(b->is_playing());
    EXPECT_FALSE(held->is_playing());

    clock.advance_ms(1000);  // exactly 1000 ms: no sweep
    Lark::DSoundInstance* c = get();  // the slot search stops at slot 0
    ASSERT_TRUE(c);
    EXPECT_EQ(mixer_.frequency(voice_x), 0u) << "x was deleted";
    EXPECT_EQ(mixer_.frequency(voice_b), 44100u) << "b waits for the sweep";

    clock.advance_ms(1);  // now more than 1000 ms: the sweep deletes b
    Lark::DSoundInstance* d = get();
    ASSERT_TRUE(d);
    EXPECT_EQ(mixer_.frequency(voice_b), 0u);
    EXPECT_FALSE(held->is_released());
    EXPECT_NE(mixer_.frequency(held->voice()), 0u);
    EXPECT_FALSE(c->is_released());  // never played

    // stop_all_instances keeps the auto-release flag: a stopped auto-release
    // instance is collected too.
    d->play(true, true);
    m.stop_all_instances();
    EXPECT_FALSE(d->is_playing());
    EXPECT_TRUE(d->is_released());
    EXPECT_FALSE(held->is_released());
}

TEST_F(SoundManagerTest, PitchInSemitonesWithinTheClamps) {
    dir_.write("a.wav", wav(1, 1, 22050, 16, pcm16(100, 1000)));
    DSoundManager m(&mixer_, false);
    auto* s = static_cast<Lark::DSoundInstance*>(m.get_sound_instance(m.find_sound_id("a")));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->start_frequency(), 22050u);
    const struct {
        double semitones;
        std::uint32_t hz;
    } table[] = {  // truncated: 2^(-12/12) x 22050 comes out at 11024.99...
        {12, 44100}, {0, 22050}, {-12, 11024}, {7, 33037}, {-100, 100}, {60, 100000}, {24, 88200}};
    for (const auto& t : table) {
        s->adjust_pitch(t.semitones);
        EXPECT_EQ(mixer_.frequency(s->voice()), t.hz) << t.semitones;
    }
    // +12 semitones uses the sound up twice as fast.
    s->adjust_pitch(12);
    s->play(false, false);
    mix(mixer_, 20);
    EXPECT_EQ(mixer_.position(s->voice()), 20u);
    s->adjust_pitch(0);
    mix(mixer_, 20);
    EXPECT_EQ(mixer_.position(s->voice()), 30u);
}

// Base and instance volume and the master volume multiply; base and
// instance pan add. Checked on the mixed output.
TEST_F(SoundManagerTest, VolumeAndPanReachTheMixedSamples) {
    dir_.write("a.wav", wav(1, 1, 44100, 16, pcm16(1000, 10000)));
    DSoundManager m(&mixer_, false);
    const int id = m.find_sound_id("a");
    m.set_base_volume(id, 0.5);
    m.set_base_pan(id, -2000);
    SoundInstance* s = m.get_sound_instance(id);
    ASSERT_TRUE(s);
    s->play(true, false);
    auto out = mix(mixer_, 4);
    const float g = platform::audio::gain_of_volume(-605);
    EXPECT_NEAR(out[0], 10000 * g, 1);
    EXPECT_NEAR(out[1], 1000 * g, 1);  // 20 dB less on the right
    s->set_pan(4000);  // -2000 + 4000: 20 dB less on the left
    s->set_volume(0.2);  // 0.5 x 0.2 = 0.1
    out = mix(mixer_, 4);
    const float g2 = platform::audio::gain_of_volume(-1682);
    EXPECT_NEAR(out[0], 1000 * g2, 1);
    EXPECT_NEAR(out[1], 10000 * g2, 1);
    EXPECT_DOUBLE_EQ(s->get_volume(), 0.2);
    m.set_volume(0.0);  // master 0 silences every instance
    out = mix(mixer_, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    m.set_volume(1.0);  // and 1 gives each its own volume back
    out = mix(mixer_, 4);
    EXPECT_NEAR(out[1], 10000 * g2, 1);
}

TEST_F(SoundManagerTest, PlayStopAndReplay) {
    dir_.write("a.wav", wav(1, 1, 44100, 16, pcm16(100, 1000)));
    DSoundManager m(&mixer_, false);
    SoundInstance* s = m.get_sound_instance(m.find_sound_id("a"));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->is_playing());  // created silent
    EXPECT_TRUE(s->play(false, false));
    mix(mixer_, 30);
    s->stop();
    EXPECT_FALSE(s->is_playing());
    EXPECT_EQ(mixer_.position(static_cast<Lark::DSoundInstance*>(s)->voice()), 0u);
    s->play(false, false);
    mix(mixer_, 99);
    EXPECT_TRUE(s->is_playing());
    mix(mixer_, 2);
    EXPECT_FALSE(s->is_playing());
    EXPECT_FALSE(s->is_released());  // no auto release: it stays
    s->release();
    EXPECT_TRUE(s->is_released());
}

TEST(SoundManagerSilent, WithoutADeviceEverythingIsAcceptedAndNothingPlays) {
    DSoundManager m(nullptr, false);
    EXPECT_FALSE(m.is_initialized());
    EXPECT_TRUE(m.load_sound(3, "anything"));
    EXPECT_EQ(m.sound_name(3), "");
    EXPECT_EQ(m.get_loaded_sound_count(), 0);
    SoundInstance* s = m.get_sound_instance(3);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->play(false, false));
    EXPECT_FALSE(s->is_playing());
    m.set_mixer_volume(0.5);
    EXPECT_NEAR(m.get_mixer_volume(), 0.5, 1e-4);
}

TEST(SoundManagerMixer, MixerVolumeIsTheOutputVolume) {
    platform::audio::Mixer mixer;
    DSoundManager m(&mixer, false);
    m.set_mixer_volume(0.5);
    EXPECT_EQ(mixer.output_volume(), 32767u);
    EXPECT_NEAR(m.get_mixer_volume(), 32767.0 / 65535.0, 1e-12);
    m.set_mixer_volume(3.0);
    EXPECT_EQ(mixer.output_volume(), 65535u);
}

TEST(SoundManagerMixer, AskingForFmodIsLoggedAndIgnored) {
    varnok_test::LogCapture log;
    platform::audio::Mixer mixer;
    DSoundManager m(&mixer, true);
    EXPECT_NE(log.text().find("FMOD sound library is not available"), std::string::npos);
}

// An Ogg sound is decoded once and cached in the user's folder; later loads
// read the cache until the Ogg file's time changes.
TEST_F(SoundManagerTest, AnOggIsDecodedOnceThenReadFromTheCache) {
    dir_.write("snd/chime.ogg", file_bytes(demo_data + "/sounds/chime.ogg"));
    const std::string cache = dir_.path("user/cached/snd/chime.wav");
    Lark::SoundDataPtr decoded;
    {
        RecordingSource files;
        DSoundManager m(&mixer_, false);
        ASSERT_TRUE(m.load_sound(1, "snd\\chime"));
        decoded = m.sound_data(1);
        EXPECT_EQ(files.opened.back(), "snd\\chime.ogg");
    }
    ASSERT_TRUE(std::filesystem::exists(cache));
    const std::string first_cache = file_bytes(cache);
    EXPECT_NE(first_cache.find("dep "), std::string::npos);
    EXPECT_NE(first_cache.find("snd\\chime.ogg"), std::string::npos);
    {
        RecordingSource files;
        DSoundManager m(&mixer_, false);
        ASSERT_TRUE(m.load_sound(1, "snd\\chime"));
        ASSERT_EQ(files.opened.size(), 1u);  // the cache only
        EXPECT_NE(files.opened[0].find("cached"), std::string::npos);
        EXPECT_EQ(m.sound_data(1)->bytes, decoded->bytes);
    }
    // Touching the source makes the cache stale: decoded again, rewritten.
    const auto ogg = std::filesystem::path(dir_.path("snd/chime.ogg"));
    std::filesystem::last_write_time(ogg, std::filesystem::last_write_time(ogg) + std::chrono::seconds(5));
    {
        RecordingSource files;
        DSoundManager m(&mixer_, false);
        ASSERT_TRUE(m.load_sound(1, "snd\\chime"));
        EXPECT_EQ(files.opened.back(), "snd\\chime.ogg");
        EXPECT_EQ(m.sound_data(1)->bytes, decoded->bytes);
    }
    EXPECT_NE(file_bytes(cache), first_cache);
    {
        RecordingSource files;
        DSoundManager m(&mixer_, false);
        ASSERT_TRUE(m.load_sound(1, "snd\\chime"));
        EXPECT_EQ(files.opened.size(), 1u);
    }
}

TEST_F(SoundManagerTest, PlainWavAndAbsoluteNamesAreNeverCachedButAuIs) {
    dir_.write("plain.wav", wav(1, 1, 22050, 16, pcm16(16, 5)));
    dir_.write("knock.au", au(24, 8, 1, 8000, 1, "\x80\x81\x82\x83\x84\x85\x86\x87"));
    DSoundManager m(&mixer_, false);
    EXPECT_TRUE(m.load_sound(1, "plain"));
    EXPECT_TRUE(m.load_sound(2, dir_.path("knock")));  // absolute
    EXPECT_FALSE(dir_.exists("user/cached/plain.wav"));
    EXPECT_TRUE(m.load_sound(3, "knock"));
    EXPECT_TRUE(dir_.exists("user/cached/knock.wav"));
    EXPECT_EQ(m.sound_data(3)->bytes, m.sound_data(2)->bytes);
    EXPECT_EQ(m.sound_data(3)->format.bits, 16);
    // Only the relative name's cache file exists.
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path("user")))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// With no audio device the output stays usable (silent) and one warning is
// logged, however often it is tried; the dummy driver is a device.
TEST(AudioOutputTest, NoDeviceIsOneWarning) {
    varnok_test::LogCapture log;
    Lark::AudioOutput output;
    EXPECT_FALSE(output.open("no-such-driver"));
    EXPECT_FALSE(output.open("no-such-driver"));
    EXPECT_FALSE(output.has_device());
    const std::string text = log.text();
    const std::size_t first = text.find("no audio device");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("no audio device", first + 1), std::string::npos);
    // The mixer still plays (into nothing).
    DSoundManager m(&output.mixer(), false);
    EXPECT_TRUE(m.is_initialized());
    EXPECT_TRUE(output.open("dummy"));
    EXPECT_TRUE(output.has_device());
    output.close();
    EXPECT_FALSE(output.has_device());
}

// A source that lives only in the pack file (here: in memory) has no time
// on disk: its cache entry stores 0, which keeps matching.
TEST_F(SoundManagerTest, ASourceOnlyInThePackIsCachedWithTimeZero) {
    class PackAndDisk : public Lark::FileSource {
    public:
        PackAndDisk() : previous_(Lark::set_file_source(this)) {}
        ~PackAndDisk() override { Lark::set_file_source(previous_); }
        std::unique_ptr<Lark::ReadStream> open(const std::string& path) override {
            opened.push_back(path);
            if (auto s = pack.open(path)) return s;
            return Lark::disk_file_source().open(path);
        }
        Lark::MemoryFileSource pack;
        std::vector<std::string> opened;

    private:
        Lark::FileSource* previous_;
    } files;
    files.pack.add("packed\\bell.au", as_bytes(au(24, 8, 1, 8000, 1, "\x90\x91\x92\x93\x94\x95\x96\x97")));
    DSoundManager m(&mixer_, false);
    ASSERT_TRUE(m.load_sound(1, "packed\\bell"));
    const std::string cache = file_bytes(dir_.path("user/cached/packed/bell.wav"));
    const std::size_t dep = cache.find("packed\\bell.au");
    ASSERT_NE(dep, std::string::npos);
    EXPECT_EQ(cache.substr(dep + 14, 8), std::string(8, '\0'));
    files.opened.clear();
    ASSERT_TRUE(m.load_sound(2, "packed\\bell"));
    ASSERT_EQ(files.opened.size(), 1u);  // the cache, still valid
    EXPECT_EQ(m.sound_data(2)->bytes, m.sound_data(1)->bytes);
}
