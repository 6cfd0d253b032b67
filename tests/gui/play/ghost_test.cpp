// The spline under the ghost's paths, the ghost's motion, growth and fade,
// and the big foul ghost's renderer: hits, speed-up, the level clock, the
// life bar and the picture fitted to the playfield.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/cubic_interpolator.h"
#include "gui/play/ghost.h"
#include "gui/play/ghost_renderer.h"
#include "tests/gui/play/game_screen_fixture.h"
#include "tovre/config/config_document.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace {

using namespace tovre::varnok::gui;
using tovre::math::Point2f;
using Spline = g::CubicInterpolator<Point2f>;

// A picture of w x h opaque pixels in `cels` cels side by side.
boost::shared_ptr<Lark::MemoryImage> picture(int w, int h, int cels = 1, uint32_t argb = 0xFFFFFFFFu) {
    boost::shared_ptr<Lark::MemoryImage> image(new Lark::MemoryImage(nullptr));
    // The image is cels times as wide as one cel, so set_cel_layout(1, cels) gives cels cels, each
    // w pixels wide, side by side.
    image->create(w * cels, h);
    uint32_t* px = image->get_bits();
    // Every pixel gets the same value. The default has alpha byte 0xFF, so the picture is fully
    // opaque.
    for (int i = 0; i < w * cels * h; ++i) px[i] = argb;
    // Called after the direct writes through get_bits.
    image->bits_changed();
    image->set_cel_layout(1, cels);
    return image;
}

// ---------------------------------------------------------------- spline

TEST(CubicInterpolator, TwoKnotsGiveTheStraightSegmentLinearOrEasedAndClampOutside) {
    // line keeps the default end tangents, while eased sets both end tangents to zero.
    Spline line;
    line.add_knot({0.0f, 0.0f}, 0.0f);
    line.add_knot({40.0f, 80.0f}, 4.0f);
    Spline eased;
    eased.set_end_tangents({0.0f, 0.0f}, {0.0f, 0.0f});
    eased.add_knot({0.0f, 0.0f}, 0.0f);
    eased.add_knot({40.0f, 80.0f}, 4.0f);
    // The knots are at t = 0 and t = 4, so u = t / 4 takes the values 0, 0.25, 0.5 and 0.75.
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(t);
        const float u = t / 4.0f;
        const Point2f p = line.evaluate(t);
        // Chord tangents of a segment cancel the cubic terms: exactly linear.
        EXPECT_NEAR(p.x, 40.0f * u, 1e-4f);
        EXPECT_NEAR(p.y, 80.0f * u, 1e-4f);
        const Point2f q = eased.evaluate(t);
        // With zero end tangents the segment follows s = 3u² − 2u³. At u = 0.5 this gives s = 0.75
        // − 0.25 = 0.5, so q is (20, 40) there.
        const float s = 3 * u * u - 2 * u * u * u;  // eased in and out
        EXPECT_NEAR(q.x, 40.0f * s, 1e-4f);
        EXPECT_NEAR(q.y, 80.0f * s, 1e-4f);
    }
    // Outside the knot range evaluate clamps: before the first knot it gives the first value, and
    // at or past the last knot it gives the last value.
    EXPECT_EQ(line.evaluate(-1.0f), (Point2f{0.0f, 0.0f}));
    EXPECT_EQ(line.evaluate(4.0f), (Point2f{40.0f, 80.0f}));
    EXPECT_EQ(line.evaluate(9.0f), (Point2f{40.0f, 80.0f}));
}

TEST(CubicInterpolator, InnerKnotsGetCatmullRomTangentsAndTheCurvePassesThroughThem) {
    Spline s;
    s.add_knot({0.0f, 0.0f}, 0.0f);
    s.add_knot({10.0f, 10.0f}, 1.0f);
    s.add_knot({20.0f, 0.0f}, 2.0f);
    // The curve passes exactly through the inner knot.
    EXPECT_EQ(s.evaluate(1.0f), (Point2f{10.0f, 10.0f}));
    // d0 = (10,10) − (0,0) and d1 = (20,0) − (10,10) = (10,−10). Their sum is (20,0), and half of
    // it is (10,0), for both the incoming and outgoing tangents.
    EXPECT_EQ(s.knots()[1].outgoing, (Point2f{10.0f, 0.0f})) << "half of d0 + d1";
    EXPECT_EQ(s.knots()[1].incoming, (Point2f{10.0f, 0.0f}));
    // Full tension gives flat tangents at the inner knot.
    s.set_tcb(1.0f, 0.0f, 0.0f);
    // An evaluate comes between set_tcb and the read of the knots. With tension 1 the inner
    // outgoing tangent then reads (0,0).
    s.evaluate(0.5f);
    EXPECT_EQ(s.knots()[1].outgoing, (Point2f{0.0f, 0.0f}));
}

// Writes a stream header and then the spline as an object, and returns the buffer's bytes.
std::string stream_of(const Spline& s) {
    tovre::io::MemBuf buf;
    tovre::io::OStream out(&buf);
    out.write_header();
    tovre::io::write_object(out, &s);
    out.flush();
    return std::string(buf.data(), buf.size());
}

std::unique_ptr<Spline> read_spline(const std::string& bytes) {
    tovre::io::MemBuf buf;
    buf.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    tovre::io::IStream in(&buf);
    in.set_mask(0);
    in.read_header();
    std::unique_ptr<Spline> s;
    tovre::io::read_object(in, s);
    // A read that leaves the stream not good returns null. A cut stream therefore reads as a
    // failure rather than as a partial spline.
    if (!in.good()) s.reset();
    return s;
}

TEST(CubicInterpolator, TheStreamFormReadsBackAndADamagedOneFails) {
    Spline s;
    s.set_tcb(0.25f, -0.5f, 0.125f);
    s.set_end_tangents({1.0f, 2.0f}, {3.0f, 4.0f});
    s.add_knot({5.0f, 6.0f}, 0.0f);
    s.add_knot({50.0f, -6.0f}, 7.0f);
    s.add_knot({90.0f, 16.0f}, 12.0f);
    // t = 5 lies in the first segment, between the knots at 0 and 7. Matching this value after the
    // read also checks the tcb values and end tangents that shape that segment.
    const Point2f mid = s.evaluate(5.0f);
    const std::string bytes = stream_of(s);
    const auto back = read_spline(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ(back->knots()[2].value, (Point2f{90.0f, 16.0f}));
    EXPECT_EQ(back->knots()[1].t, 7.0f);
    EXPECT_EQ(back->evaluate(5.0f), mid);
    // Writing the read-back spline again must give byte-identical output.
    EXPECT_EQ(stream_of(*back), bytes) << "the same bytes again";
    // Cutting off the last byte, the last 20 bytes, or half of the stream must each make the read
    // fail.
    for (std::size_t cut : {bytes.size() - 1, bytes.size() - 20, bytes.size() / 2}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(read_spline(bytes.substr(0, cut)));
    }
}

// ---------------------------------------------------------------- ghost

class GhostTest : public gui_test::GameScreenFixture {};

TEST_F(GhostTest, ItRestsOneToThreeSecondsAtTheEndOfEachPathAndStandsStillMeanwhile) {
    Ghost ghost(nullptr, 1.0f);
    // The 20 x 20 sprite roams the area spanned by (0,0), (400,0) and (400,300). Half its size
    // keeps the centre at least 10 pixels inside each edge, as the bounds check below requires.
    ghost.set_image(picture(20, 20), 1.0f, {0, 0}, {400, 0}, {400, 300});
    // The rests checked below must last between 1 and 3 s, and the speed test further on shows the
    // speed is the base value times (1 + factor).
    ghost.set_motion(200.0f, 1.0f, 3.0f, 3);
    int rests = 0;
    bool was_resting = false;
    Point2f rest_at;
    // Stops once the fourth rest has begun, or after 3000 steps of 0.01 s (30 s).
    for (int i = 0; i < 3000 && rests < 4; ++i) {
        ghost.update(0.01f);
        const bool resting = ghost.is_resting();
        // A rest is counted only on the step where resting turns on, and its place is recorded
        // then.
        if (resting && !was_resting) {
            ++rests;
            EXPECT_GE(ghost.rest_length(), 1.0f);
            EXPECT_LE(ghost.rest_length(), 3.0f);
            rest_at = ghost.position();
        }
        if (resting) {
            // Exact equality: the ghost does not move at all while it rests.
            EXPECT_EQ(ghost.position(), rest_at);
        }
        const Point2f p = ghost.position();
        EXPECT_TRUE(p.x >= 10.0f && p.x <= 390.0f && p.y >= 10.0f && p.y <= 290.0f) << p.x << ", " << p.y;
        was_resting = resting;
    }
    EXPECT_EQ(rests, 4);
}

TEST_F(GhostTest, ASpeedFactorDropsTheRestsAndMultipliesTheSpeedZeroRestoresBoth) {
    Ghost ghost(nullptr, 1.0f);
    ghost.set_image(picture(20, 20), 1.0f, {0, 0}, {400, 0}, {400, 300});
    ghost.set_motion(100.0f, 1.0f, 3.0f, 3);
    ghost.set_speed_factor(2.0f);
    // A factor of 2 gives 100 × (1 + 2) = 300.
    EXPECT_EQ(ghost.speed(), 300.0f);
    // 2000 steps of 0.01 s (20 s) must pass without a single rest.
    for (int i = 0; i < 2000; ++i) {
        ghost.update(0.01f);
        ASSERT_FALSE(ghost.is_resting()) << "at step " << i;
    }
    // A factor of 0 gives back the base speed of 100, and a rest must begin again within 30 s.
    ghost.set_speed_factor(0.0f);
    EXPECT_EQ(ghost.speed(), 100.0f);
    bool rested = false;
    for (int i = 0; i < 3000 && !rested; ++i) {
        ghost.update(0.01f);
        rested = ghost.is_resting();
    }
    EXPECT_TRUE(rested);
}

TEST_F(GhostTest, ASmallGhostGivenABigPictureGrowsFromAQuarterAndReportsOnce) {
    Ghost ghost(nullptr, 1.0f);
    ghost.set_image(picture(40, 40), 1.0f, {0, 0}, {400, 0}, {400, 300});
    ghost.set_motion(50.0f, 0.0f, 0.0f, 5);
    // Swapping the 40-pixel picture for a 160-pixel one restarts the ghost at a quarter of full
    // size.
    ghost.set_image(picture(160, 160), 0.0f, {0, 0}, {800, 0}, {800, 460});
    EXPECT_FLOAT_EQ(ghost.scale(), 0.25f);
    // After 0.5 s the scale has gone from 0.25 to 0.625, which is 0.75 a second, so full size
    // comes after one second in all.
    for (int i = 0; i < 4; ++i) ghost.update(0.125f);
    EXPECT_FLOAT_EQ(ghost.scale(), 0.625f) << "linear over the scale time";
    EXPECT_EQ(ghost.grown_reports(), 0);
    // One more second passes the end of the growth. The scale stops at exactly 1, and the growth
    // is reported once, not on every later update.
    for (int i = 0; i < 8; ++i) ghost.update(0.125f);
    EXPECT_EQ(ghost.scale(), 1.0f);
    EXPECT_EQ(ghost.grown_reports(), 1);
}

TEST_F(GhostTest, OnePathPointStandsStillAndZeroActsAsOne) {
    // Point counts 1 and 0 are each tried with rests of 0 s and 2 s.
    for (int points : {1, 0}) {
        SCOPED_TRACE(points);
        for (float rest : {0.0f, 2.0f}) {
            Ghost ghost(nullptr, 1.0f);
            ghost.set_image(picture(20, 20), 1.0f, {0, 0}, {400, 0}, {400, 300});
            ghost.set_motion(100.0f, rest, rest, points);
            const Point2f start = ghost.position();
            for (int i = 0; i < 300; ++i) ghost.update(0.01f);
            // After 3 s of updates the ghost is exactly where it started, and both counts report
            // one path point.
            EXPECT_EQ(ghost.position(), start);
            EXPECT_EQ(ghost.path_points(), 1u);
        }
    }
}

TEST_F(GhostTest, AnAreaSmallerThanTheSpriteGivesItsCentre) {
    for (int i = 0; i < 5; ++i) {
        // The area is 20 x 10 pixels, smaller than the 60 x 60 sprite, so each of the five calls
        // must give the area's centre, (20, 15), with no random part.
        const Point2f p = random_area_point({10, 10}, {30, 10}, {10, 20}, 60.0f, 60.0f);
        EXPECT_EQ(p, (Point2f{20.0f, 15.0f}));
    }
}

TEST_F(GhostTest, ADyingGhostFadesOutInOneSecond) {
    Ghost ghost(nullptr, 1.0f);
    ghost.set_image(picture(20, 20), 1.0f, {0, 0}, {400, 0}, {400, 300});
    ghost.start_disappearing();
    for (int i = 0; i < 3; ++i) ghost.update(0.25f);
    // Three updates of 0.25 s leave 255 × (1 − 0.75) = 63.75, a linear fall from 255 over one
    // second.
    EXPECT_FLOAT_EQ(ghost.alpha(), 63.75f);
    EXPECT_FALSE(ghost.is_finished());
    // The fourth quarter second reaches exactly 0, and the ghost then counts as finished.
    ghost.update(0.25f);
    EXPECT_EQ(ghost.alpha(), 0.0f);
    EXPECT_TRUE(ghost.is_finished());
}

TEST_F(GhostTest, AWavingGhostShiftsEachBandOfRowsAlongTheWave) {
    // The skin's wave: bands of 4 rows, 3 radians a second, 6 pixels at
    // most, 0.08 radians a row.
    tovre::larkui::user_config().set_bool("screen/@acceleration_3d", true);
    Ghost ghost(nullptr, 1.0f);
    ghost.set_image(picture(40, 40), 1.0f, {0, 0}, {400, 0}, {400, 300});
    ghost.set_wave(true);
    ASSERT_TRUE(ghost.waving());
    ghost.update(0.1f);  // the phase: 0.3
    Lark::MemoryImage canvas(nullptr);
    canvas.create(400, 300);
    canvas.clear();
    Lark::Graphics g(&canvas);
    ghost.draw(g);
    // The unshifted top-left corner of the sprite is its centre less half of the 40-pixel picture.
    const float left = ghost.position().x - 20.0f, top = ghost.position().y - 20.0f;
    float largest = 0.0f;
    for (int band = 0; band < 40; band += 4) {
        // Band b shifts by sin(b × 0.08 + 0.3) × 6. For band 0 this is sin 0.3 × 6 ≈ 1.77 pixels;
        // band 16 reaches almost the full 6.
        const float dx = std::sin(float(band) * 0.08f + 0.3f) * 6.0f;
        largest = std::max(largest, std::fabs(dx));
        // The band's second row: its first pixel more than half covered.
        const int y = int(std::floor(top)) + band + 1;
        int first = -1;
        for (int x = 0; x < 400 && first < 0; ++x)
            if ((canvas.get_bits()[y * 400 + x] >> 24) >= 128u) first = x;
        // A tolerance of one pixel absorbs the sub-pixel placement of the edge.
        EXPECT_NEAR(float(first), left + dx, 1.0f) << "the band at row " << band;
    }
    EXPECT_GT(largest, 5.0f) << "the wave shows";
}

// The waving ghost is drawn in horizontal bands; wherever its centre falls
// between pixels, the bands join without a seam: down its middle column every
// row of an even picture has one colour.
TEST_F(GhostTest, TheWavingGhostsBandsJoinWithoutSeamsAtAnyPosition) {
    set_user_config("screen/@acceleration_3d", true);
    Ghost ghost(nullptr, 1.0f);
    ghost.set_image(picture(40, 60, 1, 0xFFC0C8E0u), 1.0f, {0, 0}, {400, 0}, {400, 300});
    // Moves at 37 with no rests, so the centre drifts through positions between pixels.
    ghost.set_motion(37.0f, 0.0f, 0.0f, 3);
    ghost.set_wave(true);
    ASSERT_TRUE(ghost.waving());
    int fractional = 0;
    for (int step = 0; step < 60; ++step) {
        ghost.update(0.013f);
        const Point2f p = ghost.position();
        // This is the fractional part of the top edge. Positions within 0.2 of a whole pixel are
        // skipped because they do not fall between pixels.
        const float fraction = (p.y - 30.0f) - std::floor(p.y - 30.0f);
        if (fraction < 0.2f || fraction > 0.8f) continue;
        ++fractional;
        Lark::MemoryImage target(nullptr);
        target.create(400, 300);
        target.clear();
        {
            Lark::Graphics g(&target);
            ghost.draw(g);
        }
        // Rows run from one below the first whole row to one above the last, leaving out the
        // partly covered edge rows.
        const int x = int(p.x), top = int(std::ceil(p.y - 30.0f)) + 1, bottom = int(p.y + 30.0f) - 1;
        // Every row as the middle one (within the rounding of the tint).
        const uint32_t* bits = target.get_bits();
        const uint32_t middle = bits[int(p.y) * 400 + x];
        // The picture's low byte is 0xE0, and a value above 0xC0 at the centre shows that the
        // ghost was drawn there.
        EXPECT_GT(middle & 0xFFu, 0xC0u) << "the ghost is drawn at its centre";
        int seams = 0;
        for (int y = top; y < bottom; ++y) {
            const uint32_t c = bits[y * 400 + x];
            // Compares the low three bytes one by one with a tolerance of 3. A row with any byte
            // beyond that counts as one seam.
            for (int shift : {0, 8, 16})
                if (std::abs(int((c >> shift) & 0xFFu) - int((middle >> shift) & 0xFFu)) > 3) {
                    ++seams;
                    break;
                }
        }
        EXPECT_EQ(seams, 0) << "centre " << p.x << ", " << p.y;
    }
    // Requires more than five fractional positions, so the seam check actually ran.
    EXPECT_GT(fractional, 5) << "the ghost met positions between pixels";
}

// ---------------------------------------------------------------- renderer

class GhostRendererTest : public gui_test::GameScreenFixture {
protected:
    // A big ghost on the level, grown to full size.
    std::shared_ptr<GhostRenderer> grown_ghost() {
        // Makes the renderer from a small ghost, adds it to the desktop, and updates it in 0.01 s
        // steps until full scale, for at most 2 s.
        auto r = make_ghost_renderer(desktop(), make_small_ghost(desktop()));
        EXPECT_TRUE(r);
        if (!r) return r;
        desktop().add_renderer(r);
        for (int i = 0; i < 200 && r->ghost()->scale() != 1.0f; ++i) r->update(0.01f);
        // A ghost at full size must take clicks.
        EXPECT_TRUE(r->is_clickable());
        return r;
    }
    // A click on the ghost's centre (an opaque pixel of the demo ghost).
    void hit(GhostRenderer& r) {
        // Rounds the ghost's centre to a whole point and clicks there.
        const auto p = to_int_point(r.ghost()->position());
        r.on_click(p.x, p.y);
    }
};

TEST_F(GhostRendererTest, NineHitsLeaveALittleLifeTheTenthKills) {
    open_level("demo_by_title", false);
    auto r = grown_ghost();
    ASSERT_TRUE(r);
    for (int i = 0; i < 9; ++i) hit(*r);
    // Nine hits leave about 0.0991 of the life and ask for the damage sound nine times; the ghost
    // is not yet fading.
    EXPECT_NEAR(r->life(), 0.0991f, 1e-5f);
    EXPECT_EQ(asked("ghost_damage"), 9);
    EXPECT_FALSE(r->ghost()->disappearing());
    // The tenth hit sets life to exactly 0, asks for the kill sound once, and starts the fade.
    hit(*r);
    EXPECT_EQ(r->life(), 0.0f);
    EXPECT_EQ(asked("ghost_kill"), 1);
    EXPECT_TRUE(r->ghost()->disappearing());
    EXPECT_FALSE(r->is_clickable());
    // A click on the dying ghost asks for none of the three sounds, so their total stays at 10.
    hit(*r);
    EXPECT_EQ(asked("ghost_kill") + asked("ghost_damage") + asked("ghost_miss"), 10) << "a dying ghost takes no clicks";
}

TEST_F(GhostRendererTest, AHitSpeedsItUpToTwiceInHalfASecondHoldsOneSecondAndSlowsBack) {
    open_level("demo_by_title", false);
    auto r = grown_ghost();
    ASSERT_TRUE(r);
    hit(*r);
    // (time after the hit, expected factor)
    const struct {
        float t, k;
    } table[] = {{0.25f, 1.5f}, {0.5f, 2.0f}, {1.0f, 2.0f}, {1.5f, 2.0f}, {1.75f, 1.5f}, {2.0f, 1.0f}, {3.0f, 1.0f}};
    float t = 0.0f;
    for (const auto& row : table) {
        // Advances in 0.01 s updates until t reaches the row's time. The 1e-4 margin absorbs drift
        // in the summed floats.
        while (t < row.t - 1e-4f) {
            r->update(0.01f);
            t += 0.01f;
        }
        EXPECT_NEAR(r->speed_factor(), row.k, 0.03f) << "at " << row.t << " s";
    }
}

TEST_F(GhostRendererTest, ClicksWhileGrowingDoNothingATransparentPixelOnlyMisses) {
    open_level("demo_by_title", false);
    auto growing = make_ghost_renderer(desktop(), make_small_ghost(desktop()));
    ASSERT_TRUE(growing);
    // A fresh renderer's ghost is still below full size before any update.
    ASSERT_LT(growing->ghost()->scale(), 1.0f);
    // A hit during growth changes no life and asks for no sound, not even a miss.
    hit(*growing);
    EXPECT_EQ(growing->life(), 1.0f);
    EXPECT_EQ(asked("ghost_miss") + asked("ghost_damage") + asked("ghost_kill"), 0) << "no sound at all";

    auto r = grown_ghost();
    ASSERT_TRUE(r);
    const auto& image = r->ghost()->image();
    const auto p = to_int_point(r->ghost()->position());
    // The top-left corner of the picture is transparent.
    const int x = p.x - image->get_cel_width() / 2, y = p.y - image->get_cel_height() / 2;
    EXPECT_FALSE(r->hit_test(x, y));
    // A click on a transparent pixel counts as one miss and leaves the life at 1.
    r->on_click(x, y);
    EXPECT_EQ(asked("ghost_miss"), 1);
    EXPECT_EQ(r->life(), 1.0f);
}

TEST_F(GhostRendererTest, WhileItHasLifeTheLevelClockRunsThreeTimesAsFastPerGhost) {
    open_level("demo_by_title", true);
    auto* player = controller().session().profile()->campaign_player().get();
    ASSERT_TRUE(player && desktop().level_id());
    // This is a reference into the player's time for this level, so reads after the updates see
    // what they added.
    float& clock = player->level_time(*desktop().level_id());
    for (int ghosts : {1, 2}) {
        SCOPED_TRACE(ghosts);
        std::vector<std::shared_ptr<GhostRenderer>> rs;
        // These renderers are not added to the desktop; only their own updates below run.
        for (int i = 0; i < ghosts; ++i) rs.push_back(make_ghost_renderer(desktop(), make_small_ghost(desktop())));
        const float before = clock;
        // 100 updates of 0.1 s make 10 s. Each ghost adds 20 s to the clock, so two ghosts add 40
        // s.
        for (int i = 0; i < 100; ++i)
            for (auto& r : rs) r->update(0.1f);
        // With the desktop's own 10 s these make 30 s for one ghost.
        EXPECT_NEAR(clock - before, 20.0f * float(ghosts), 1e-3f);
    }
}

TEST_F(GhostRendererTest, TheLifeBarSlidesInIn24DrawsAndTheNextGhostKeepsTheOffset) {
    open_level("demo_by_title", false);
    // The offset is set through a static member, so all renderers share it and the next renderer
    // sees where this one left it.
    GhostRenderer::set_bar_offset(150);
    auto r = make_ghost_renderer(desktop(), make_small_ghost(desktop()));
    ASSERT_TRUE(r);
    Lark::MemoryImage canvas(nullptr);
    canvas.create(800, 600);
    Lark::Graphics g(&canvas);
    int draws = 0;
    // Counts draws until the offset reaches 6, stopping at 100.
    while (GhostRenderer::bar_offset() != 6 && draws < 100) {
        r->draw(g);
        ++draws;
    }
    // Going from 150 down to 6 is 144 pixels, covered in exactly 24 draws.
    EXPECT_EQ(draws, 24);
    r->draw(g);
    EXPECT_EQ(GhostRenderer::bar_offset(), 6) << "settled";
    auto next = make_ghost_renderer(desktop(), make_small_ghost(desktop()));
    // A new renderer's first draw must not reset the shared offset.
    next->draw(g);
    EXPECT_EQ(GhostRenderer::bar_offset(), 6) << "the next ghost starts where the bar was";
}

TEST(GhostImage, ABigPictureIsFittedToHalfThePlayfield) {
    const auto big = picture(1000, 400);
    // 1000 x 400 on an 800 x 460 playfield becomes 400 x 160: the width is halved to 400, and the
    // height is scaled by the same factor of 0.4.
    const auto fitted = fit_ghost_image(big, 800, 460);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->get_width(), 400);
    EXPECT_EQ(fitted->get_height(), 160);
    const auto small = picture(200, 100);
    // A picture within the limit comes back as the same pointer.
    EXPECT_EQ(fit_ghost_image(small, 800, 460), small) << "used as it is";
}

TEST_F(GhostRendererTest, NormalModeComesBackOnlyWithTheLastGhost) {
    open_level("demo_by_title", false);
    auto first = make_ghost_renderer(desktop(), make_small_ghost(desktop()));
    auto second = make_ghost_renderer(desktop(), make_small_ghost(desktop()));
    desktop().add_renderer(first);
    desktop().add_renderer(second);
    // While any ghost renderer is on the desktop, the desktop is out of normal mode.
    EXPECT_FALSE(desktop().normal_mode());
    auto& list = impl().renderers;
    // Each renderer is taken out of the desktop's list directly and the test's pointer dropped.
    // Normal mode must return only after both are gone.
    list.erase(std::find(list.begin(), list.end(), first));
    first.reset();
    EXPECT_FALSE(desktop().normal_mode()) << "the second ghost still roams";
    list.erase(std::find(list.begin(), list.end(), second));
    second.reset();
    EXPECT_TRUE(desktop().normal_mode());
}

TEST_F(GhostRendererTest, NoGhostNoRenderer) {
    open_level("demo_by_title", false);
    // A null ghost gives no renderer and leaves normal mode on.
    EXPECT_FALSE(make_ghost_renderer(desktop(), nullptr));
    EXPECT_TRUE(desktop().normal_mode());
}

}  // namespace
