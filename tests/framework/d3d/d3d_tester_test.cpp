// The 3D acceleration test: colour distance, the test image's comparisons,
// the adapter lists, the stored verdict and the run on SDL's software
// renderer.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "framework/app/settings_store.h"
#include "framework/d3d/d3d_tester.h"
#include "framework/graphics/memory_image.h"
#include "platform/renderer.h"
#include "platform/surface.h"
#include "tests/common/temp_dir.h"

namespace {

using Lark::D3DTester;
using Lark::D3DTestImage;

// The cases fit a sum of squared red, green and blue differences over the low 24 bits, with the
// cut between near and far lying above 512 and at most 784.
TEST(FarColours, DistanceRule) {
    EXPECT_FALSE(Lark::colours_far(0xFF7F007Fu, 0x007F007Fu));  // alpha ignored
    EXPECT_FALSE(Lark::colours_far(0xFF8F107Fu, 0xFF7F007Fu));  // 16 and 16: 512
    EXPECT_TRUE(Lark::colours_far(0xFF9B007Fu, 0xFF7F007Fu));   // 28 alone: 784
    EXPECT_FALSE(Lark::colours_far(0xFF10100Fu, 0xFF00000Fu));  // 16, 16, 0: 512
    EXPECT_TRUE(Lark::colours_far(0xFF111111u, 0xFF000000u));   // 3 x 289 = 867
}

TEST(TestImage, ComparisonsAndStripes) {
    D3DTestImage img;
    img.resize(12, 12);
    img.fill(0xFF7F007Fu);
    int32_t count = -1;
    // count_far_from takes the expected colour without alpha and looks only at the top-left width
    // x height block. It returns true here with no far pixel and false below with one, and sets
    // count to the number found.
    EXPECT_TRUE(img.count_far_from(0x7F007Fu, count, 10, 10));
    EXPECT_EQ(count, 0);
    img.at(3, 4) = 0xFF9B007Fu;  // far
    img.at(11, 11) = 0xFF000000u;  // outside the compared 10 x 10
    // (3, 4) differs by 28 in red alone, 784, so it is the one far pixel. (11, 11) is black but
    // lies outside the 10 x 10 block, so it is not counted.
    EXPECT_FALSE(img.count_far_from(0x7F007Fu, count, 10, 10));
    EXPECT_EQ(count, 1);

    // fill_stripes alternates black and white columns, black at x = 0. count_stripe_errors checks
    // that pattern over a block whose start is given by its last two arguments.
    img.fill_stripes();
    EXPECT_EQ(img.at(0, 0), 0xFF000000u);
    EXPECT_EQ(img.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.count_stripe_errors(10, 10, 0, 0), 0);
    // Counted from an odd x the pattern is out of phase everywhere.
    EXPECT_EQ(img.count_stripe_errors(4, 2, 1, 0), 8);
    // A zero width is accepted as a size.
    img.resize(0, 5);
    EXPECT_EQ(img.width(), 0);
}

// 7F007F in one pixel and 7E007F in the rest passes with the warning.
TEST(TestJudgement, NonUniformPassWarns) {
    // Every pixel lies within 1 of 7F007F, so judge passes. Because they are not all alike, it
    // records its third argument as the warning and leaves failure_reason empty.
    D3DTester t;
    t.result_image.resize(100, 100);
    t.result_image.fill(0xFF7E007Fu);
    t.result_image.at(0, 0) = 0xFF7F007Fu;
    EXPECT_TRUE(t.judge(0x7F007F, "Alpha blend Not Supported", "Alpha blend test not uniform."));
    EXPECT_EQ(t.warning, "Alpha blend test not uniform.");
    EXPECT_TRUE(t.failure_reason.empty());
    // Pure green is far from 7F007F, so the same call now fails and records its second argument as
    // failure_reason.
    t.result_image.at(5, 5) = 0xFF00FF00u;
    EXPECT_FALSE(t.judge(0x7F007F, "Alpha blend Not Supported", "x"));
    EXPECT_EQ(t.failure_reason, "Alpha blend Not Supported");
}

// The test image drawn by the device equals the same image drawn in
// software (measured: at most 1 per channel, blend rounding).
TEST(TestImage, DeviceDrawMatchesSoftware) {
    D3DTestImage img;
    img.resize(100, 70);
    // Alpha ramps from 0 at x = 0 to 255 at x = 99, red grows by 3 a row up to 207, green is 0x80
    // and blue equals x. Blending and per-pixel colour therefore both show in the comparison.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x)
            img.at(x, y) = uint32_t(x * 255 / 99) << 24 | uint32_t(y * 3) << 16 | 0x8000u | uint32_t(x);
    std::shared_ptr<platform::Surface> target;
    // The 128 x 96 target is larger than the 100 x 70 image, so the black border around the drawn
    // area is compared too.
    ASSERT_EQ(platform::Surface::create(128, 96, platform::PixelFormat::xrgb8888(),
                                        platform::SurfaceMemory::system, target),
              platform::SURFACE_OK);
    std::string error;
    auto r = platform::Renderer::create_on_surface(target, error);
    ASSERT_TRUE(r) << error;
    ASSERT_TRUE(r->clear(0xFF000000u, error));
    r->set_blend(platform::RenderBlend::blend);
    platform::RenderTexture* tex = r->create_texture(64, 64, error);
    ASSERT_TRUE(img.draw(*r, tex, true, 10, 12, Lark::Color(0xFFFFFFFFu), error)) << error;
    ASSERT_TRUE(r->flush(error));
    r->destroy_texture(tex);

    // The software reference starts from the same opaque black and draws the same image at the
    // same (10, 12) with the same white colour, so any difference comes from the drawing itself.
    Lark::MemoryImage soft(static_cast<Lark::ImageHost*>(nullptr));
    soft.set_bits(nullptr, 128, 96);
    for (int i = 0; i < 128 * 96; ++i)
        soft.get_bits()[i] = 0xFF000000u;
    soft.bits_changed();
    Lark::MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
    src.set_bits(img.pixels(), 100, 70, false);
    src.set_image_mode(true, true);
    src.commit_bits();
    soft.draw_image(&src, 10, 12, Lark::IntRect(0, 0, 100, 70), Lark::Color(0xFFFFFFFFu), 0);

    platform::LockedSurface l;
    ASSERT_EQ(target->lock(l), platform::SURFACE_OK);
    int worst = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            // Device rows are pitch bytes apart, while the reference bits are packed 128 to a row.
            const uint32_t a = reinterpret_cast<const uint32_t*>(l.pixels + y * l.pitch)[x];
            const uint32_t b = soft.get_bits()[y * 128 + x];
            // Shifts 0, 8 and 16 compare blue, green and red; alpha is left out.
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
        }
    target->unlock();
    EXPECT_LE(worst, 1);
}

class Verdict : public ::testing::Test {
public:
    // The store's file lies in the temporary folder, so each test starts with no stored verdict.
    // The guid of sixteen 7s is what DisplayGUID must hold after a run.
    void SetUp() override {
        store_.open(dir_.path("settings.reg"));
        adapter_.description = "software on dummy";
        adapter_.guid.fill(7);
        // At 64 MB the adapter is far above both thresholds, so the memory checks pass unless a
        // test lowers this.
        adapter_.video_memory = int64_t(64) << 20;
        adapter_.screen_width = 800;
        adapter_.screen_height = 600;
    }
    // A fresh tester is built on each call. Anything that carries over between calls comes from
    // the settings store, the list files in the current folder and the fixture's fields.
    std::unique_ptr<D3DTester> run(bool playing = false, const D3DTester::DemoSync& sync = nullptr) {
        auto t = std::make_unique<D3DTester>();
        t->minimum_video_memory = min_;
        t->recommended_video_memory = rec_;
        // Year 0 is the unknown driver date, which the vendor rule treats as old. Tests that need
        // the adapter known list it in vhw.dat instead.
        t->driver_year = 0;
        t->test(adapter_, &settings_, playing, sync);
        return t;
    }
    std::string stored(const char* name) {
        Lark::SettingsValue v;
        if (!store_.read(std::string("Test3D\\") + name, v))
            return "<none>";
        return v.data;
    }

    varnok_test::TempDir dir_;
    // Makes the temporary folder current, because vhw.dat and vhwb.dat are looked up there.
    varnok_test::ScopedCurrentFolder cwd_{dir_.path()};
    Lark::SettingsStore store_;
    Lark::StoreVerdictSettings settings_{store_};
    Lark::AdapterIdentity adapter_;
    // Minimum and recommended video memory, in the units MemoryLimits works with.
    uint32_t min_ = 6;
    uint32_t rec_ = 14;
};

TEST_F(Verdict, FirstRunRendersPassesAndStores) {
    // Surrounding blanks and letter case do not stop the entry matching "software on dummy".
    dir_.write("vhw.dat", "  SOFTWARE  \n");
    auto t = run();
    EXPECT_EQ(t->failure_reason, "");
    EXPECT_EQ(t->warning, "");
    EXPECT_TRUE(t->new_verdict);
    // A full test with no stored verdict takes five renders.
    EXPECT_EQ(t->renders, 5);
    // An empty failure reason is stored as a lone NUL, and Version as the 4-byte little-endian
    // value 2.
    EXPECT_EQ(stored("FailureReason"), std::string(1, '\0'));
    EXPECT_EQ(stored("Version"), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(stored("DisplayGUID"), std::string(16, '\7'));
}

TEST_F(Verdict, StoredSuccessIsReusedWithoutRendering) {
    dir_.write("vhw.dat", "software\n");
    run();
    // The stored warning comes back with it.
    Lark::SettingsValue w;
    // The warning is written straight into the store between runs, so the next run can only get it
    // from there. Its trailing NUL does not come back in t->warning.
    w.type = Lark::reg_sz;
    w.data = std::string("Clip problem detected.") + '\0';
    store_.write("Test3D\\Warning", w);
    auto t = run();
    EXPECT_EQ(t->renders, 0);
    EXPECT_FALSE(t->new_verdict);
    EXPECT_EQ(t->failure_reason, "");
    EXPECT_EQ(t->warning, "Clip problem detected.");
}

// A stored failure is not reused: the test runs again, passes on the software renderer and
// overwrites the stored reason with an empty one.
TEST_F(Verdict, StoredFailureIsTestedAgainAndStoredAnew) {
    dir_.write("vhw.dat", "software\n");
    run();
    Lark::SettingsValue f;
    f.type = Lark::reg_sz;
    f.data = std::string("Alpha blend Not Supported") + '\0';
    store_.write("Test3D\\FailureReason", f);
    auto t = run();
    EXPECT_EQ(t->renders, 5);
    EXPECT_FALSE(t->new_verdict);  // the stored verdict applied; only its outcome was a failure
    EXPECT_EQ(t->failure_reason, "");
    EXPECT_EQ(stored("FailureReason"), std::string(1, '\0'));
}

TEST_F(Verdict, ChangedThresholdsAdapterOrVersionInvalidate) {
    dir_.write("vhw.dat", "software\n");
    run();
    // The changes are applied on top of one another. Every run after the first therefore meets
    // conditions that differ from the verdict the previous iteration stored.
    struct Change {
        const char* what;
        std::function<void(Verdict&)> apply;
    } changes[] = {
        {"minimum memory", [](Verdict& v) { v.min_ = 5; }},
        {"recommended memory", [](Verdict& v) { v.rec_ = 20; }},
        {"adapter", [](Verdict& v) { v.adapter_.guid[3] = 9; }},
        {"version", [](Verdict& v) {
             Lark::SettingsValue one;
             one.type = Lark::reg_dword;
             // Version 1 differs from the 2 that a run stores.
             one.data = std::string("\x01\0\0\0", 4);
             v.store_.write("Test3D\\Version", one);
         }},
    };
    for (const Change& c : changes) {
        c.apply(*this);
        auto t = run();
        EXPECT_EQ(t->renders, 5) << c.what;
        EXPECT_TRUE(t->new_verdict) << c.what;
        // Stored anew for the new conditions: the next run reuses it.
        EXPECT_EQ(run()->renders, 0) << c.what;
    }
}

TEST_F(Verdict, MemoryLimits) {
    adapter_.video_memory = int64_t(2) << 20;  // + 800 x 600 x 4 = 3 MB
    auto t = run();
    // Too little memory fails before any render, and the failure is stored as a new verdict.
    EXPECT_EQ(t->failure_reason, "Not enough video memory.");
    EXPECT_EQ(t->renders, 0);
    EXPECT_TRUE(t->new_verdict);
    EXPECT_EQ(stored("FailureReason"), std::string("Not enough video memory.") + '\0');

    // Below the recommended memory the test runs all the same, and the
    // memory warning goes with its outcome: a stored verdict that is a
    // failure, or one of another adapter, is dropped, the warning is not.
    adapter_.video_memory = int64_t(8) << 20;
    // 8 MB lies between the minimum 6 and the recommended 14, whether or not the screen's 800 x
    // 600 x 4 bytes are added.
    dir_.write("vhw.dat", "software\n");
    // On the first pass the stored verdict is the memory failure above. The guid change at the end
    // of that pass means the second pass meets a verdict stored for another adapter.
    for (const char* stored_verdict : {"a failure", "another adapter's"}) {
        SCOPED_TRACE(stored_verdict);
        t = run();
        EXPECT_EQ(t->failure_reason, "");
        EXPECT_EQ(t->warning, "Low video memory.");
        EXPECT_EQ(t->renders, 5);
        EXPECT_EQ(stored("Warning"), std::string("Low video memory.") + '\0');
        adapter_.guid[3] = 9;
    }
}

TEST_F(Verdict, CardListWithoutMatchWarns) {
    // Neither entry occurs in "software on dummy", so the warning names the adapter.
    dir_.write("vhw.dat", "radeon\nnvidia\n");
    auto t = run();
    EXPECT_EQ(t->failure_reason, "");
    EXPECT_EQ(t->warning, "Unsupported video card: software on dummy");
    EXPECT_EQ(t->renders, 5);  // a warning does not stop the test
}

TEST_F(Verdict, DemoPlaybackRendersNothingAndTakesTheRecordedOutcome) {
    // During playback the sync callback fills in failure, warning and new_verdict in place of the
    // test.
    auto t = run(true, [](std::string& failure, std::string& warning, bool& new_verdict) {
        failure = "";
        warning = "Low video memory.";
        new_verdict = true;
    });
    EXPECT_EQ(t->renders, 0);
    EXPECT_EQ(t->warning, "Low video memory.");
    EXPECT_TRUE(t->new_verdict);
    EXPECT_EQ(stored("Version"), "<none>");  // nothing stored either
}

// The adapter lists and the vendor rule (files in the current folder).
TEST_F(Verdict, KnownAdapters) {
    // bad goes to vhwb.dat, the refused list, and good to vhw.dat, the accepted list. With neither
    // file the vendor rule decides, and the S3 cases put its year cut between 2001 and 2002.
    struct Case {
        const char* bad;   // null: no file
        const char* good;
        int32_t year;
        const char* description;
        bool known;
    } cases[] = {
        {"GeForce\n", "GeForce\n", 2005, "NVIDIA GeForce 4", false},  // refused list first
        {nullptr, "Radeon\n", 2010, "NVIDIA GeForce 4", false},      // not in the accepted list
        {nullptr, "  geforce 4  \n\n", 2000, "NVIDIA GeForce 4 MX", true},
        {nullptr, nullptr, 2000, "ATI Rage 128", true},   // "ati " in any case
        {nullptr, nullptr, 2000, "Atix Rage", false},
        {nullptr, nullptr, 2001, "Mobility RADEON 7500", true},
        {nullptr, nullptr, 2001, "S3 Savage", false},
        {nullptr, nullptr, 0, "S3 Savage", false},          // unknown date counts as old
        {nullptr, nullptr, 2002, "S3 Savage", true},
    };
    for (const Case& c : cases) {
        // Both lists are deleted first, so a case without a file really has none left over from an
        // earlier case.
        std::remove(dir_.path("vhwb.dat").c_str());
        std::remove(dir_.path("vhw.dat").c_str());
        if (c.bad)
            dir_.write("vhwb.dat", c.bad);
        if (c.good)
            dir_.write("vhw.dat", c.good);
        D3DTester t;
        t.driver_year = c.year;
        EXPECT_EQ(t.is_known_adapter(c.description), c.known) << c.description << " " << c.year;
    }
}

TEST(AdapterIdentity, RendererAndDriver) {
    // The guid depends on the renderer name but not on size or depth, and the description pairs
    // the renderer name with the video driver's name.
    const Lark::AdapterIdentity a = Lark::AdapterIdentity::of_renderer("software", 800, 600, 32);
    const Lark::AdapterIdentity b = Lark::AdapterIdentity::of_renderer("opengl", 800, 600, 32);
    EXPECT_EQ(a.description, "software on " + platform::Renderer::video_driver_name());
    EXPECT_NE(a.guid, b.guid);
    EXPECT_EQ(a.guid, Lark::AdapterIdentity::of_renderer("software", 1, 1, 16).guid);
    EXPECT_GT(a.video_memory, 0);
}

}  // namespace
