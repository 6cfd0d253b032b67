// The renderers see the play view only through their play context: over a
// context that draws from a running level's desktop but keeps the reports
// to itself, a ghost, a take effect, an object's tip and the fairy report
// to that context alone, and the desktop hears none of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/game_action_listeners.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/effect_renderers.h"
#include "gui/play/fairy_renderer.h"
#include "gui/play/ghost.h"
#include "gui/play/ghost_renderer.h"
#include "gui/play/obj_renderer.h"
#include "gui/play/play_context.h"
#include "logic/game.h"
#include "logic/game_action.h"
#include "logic/obj.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;

// Draws from the desktop; writes every report into `reports` instead.
class RecordingPlayContext : public PlayContext {
public:
    explicit RecordingPlayContext(GameDesktop& desktop) : view_(desktop) {}

    lg::Game& game() override { return view_.game(); }
    core::ImagesCache& image_cache() override { return view_.image_cache(); }
    core::ObjsDataReader& objs_data_reader() override { return view_.objs_data_reader(); }
    float game_time() const override { return view_.game_time(); }
    IntBox playfield_box() const override { return view_.playfield_box(); }
    IntBox tip_button_box() const override { return view_.tip_button_box(); }
    tovre::larkui::IntPoint mouse_position() override { return mouse; }
    bool is_ghost_alive() const override { return ghost_alive; }

    void add_renderer(const std::shared_ptr<BasicRenderer>& renderer) override {
        reports.push_back("add_renderer");
        added.push_back(renderer);
    }
    std::shared_ptr<BasicRenderer> find_renderer(const BasicRenderer* renderer) const override {
        for (const auto& r : added)
            if (r.get() == renderer) return r;
        return own;
    }
    core::GameActionListeners& game_action_listeners() override { return listeners; }
    void on_game_action(const boost::shared_ptr<lg::GameAction>& action) override {
        reports.push_back("game_action " + std::to_string(int(action->type)));
    }
    void show_tip(const std::vector<lg::MaterialObj*>&) override { reports.push_back("show_tip"); }
    void set_take_effects_finished(bool finished) override {
        reports.push_back(std::string("take_effects_finished ") + (finished ? "1" : "0"));
    }
    void set_normal_mode(bool normal) override { reports.push_back(std::string("normal_mode ") + (normal ? "1" : "0")); }
    void note_ghost_kick() override { reports.push_back("ghost_kick"); }
    void add_level_time(float seconds) override { level_time += seconds; }

    std::vector<std::string> reports;
    std::vector<std::shared_ptr<BasicRenderer>> added;
    std::shared_ptr<BasicRenderer> own;
    core::GameActionListeners listeners;
    tovre::larkui::IntPoint mouse{-1000, -1000};
    bool ghost_alive = false;
    float level_time = 0.0f;

private:
    // The desktop's side of the context (some of it private to the desktop).
    PlayContext& view_;
};

class PlayContextReports : public gui_test::GameScreenFixture {
protected:
    void SetUp() override {
        GameScreenFixture::SetUp();
        open_level("demo_by_title", true);
        context = std::make_unique<RecordingPlayContext>(desktop());
        desktop_renderers = desktop().renderers().size();
    }
    void TearDown() override {
        context.reset();
        GameScreenFixture::TearDown();
    }
    // The desktop heard nothing: no renderer of the context's came to it,
    // its clicks still reach the logic and its level clock is its own.
    void expect_desktop_untouched() {
        EXPECT_EQ(desktop().renderers().size(), desktop_renderers);
        EXPECT_TRUE(desktop().normal_mode());
    }
    lg::MaterialObjPtr first_visible_object() {
        for (const auto& o : desktop().game().objects())
            if (auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o); m && m->presentation().visible) return m;
        return {};
    }

    std::unique_ptr<RecordingPlayContext> context;
    std::size_t desktop_renderers = 0;
};

TEST_F(PlayContextReports, AGhostReportsItsModeItsKicksAndItsTimeToItsContext) {
    auto* player = controller().session().profile()->campaign_player().get();
    const float clock_before = player->level_time(*desktop().level_id());
    {
        auto r = make_ghost_renderer(*context, make_small_ghost(*context));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->context(), context.get());
        for (int i = 0; i < 200 && r->ghost()->scale() != 1.0f; ++i) r->update(0.01f);
        context->level_time = 0.0f;
        r->update(0.5f);
        // The level clock runs three times as fast: 1 s more over 0.5 s.
        EXPECT_NEAR(context->level_time, 1.0f, 1e-5f);
        const auto p = to_int_point(r->ghost()->position());
        r->on_click(p.x, p.y);
        context->ghost_alive = true;  // another ghost roams
    }
    // Grown to full size it reports the logic's ghost action.
    const std::string grown = "game_action " + std::to_string(int(lg::GameActionType::ghost));
    EXPECT_EQ(context->reports, (std::vector<std::string>{"normal_mode 0", grown, "ghost_kick", "normal_mode 0"}));
    EXPECT_EQ(player->level_time(*desktop().level_id()), clock_before);
    expect_desktop_untouched();
}

TEST_F(PlayContextReports, ATakeEffectAndATipReportToTheirContext) {
    const auto obj = first_visible_object();
    ASSERT_TRUE(obj);
    auto picture = boost::make_shared<Lark::MemoryImage>(nullptr);
    picture->create(4, 4);
    {
        TakeObjRenderer take(context.get(), EffectChildren{}, picture, {10.0f, 10.0f}, obj->presentation(), 5000);
        EXPECT_EQ(context->reports, (std::vector<std::string>{"take_effects_finished 0"}));
    }
    EXPECT_EQ(context->reports.back(), "take_effects_finished 1");

    // An object's tip lights it with stars given to the context's list.
    context->reports.clear();
    auto lit = std::make_shared<ObjRenderer>(*context, obj);
    context->own = lit;
    lit->create_image_cache();
    Lark::MemoryImage canvas(nullptr);
    canvas.create(800, 600);
    Lark::Graphics g(&canvas);
    lit->draw(g);  // the picture the stars go round
    lit->start_tip();
    lit->update(0.0f);
    ASSERT_FALSE(context->reports.empty());
    EXPECT_EQ(context->reports.front(), "add_renderer");
    EXPECT_TRUE(std::dynamic_pointer_cast<EffectTipRenderer>(context->added.front()));
    expect_desktop_untouched();
}

TEST_F(PlayContextReports, TheFairyHearsClicksThroughTheContextsListeners) {
    auto fairy = make_fairy_renderer(*context);
    ASSERT_TRUE(fairy);
    EXPECT_EQ(context->listeners.size(lg::GameActionType::click), 1u);
    fairy.reset();
    EXPECT_EQ(context->listeners.size(lg::GameActionType::click), 0u);
    expect_desktop_untouched();
}

}  // namespace
