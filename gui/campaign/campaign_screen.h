// The hub of the campaign. It shows the levels of the current group (the
// first group, in campaign order, whose required choices the player has made
// and that still has a level to play) as level buttons over the chapter's
// picture, and when the player picks a level it runs the level's actions
// one after the other, each on a screen of its own pushed over this one:
//
//   dialog           the quest dialog over a game screen of its scenery
//   scenario action  a picture with a caption
//   mini-game        the mini-game (one this build cannot open is logged
//                    and passed over)
//   game             the game screen of the level
//   comics           a picture story
//
// Each screen hands back a callback that moves on to the next action. The
// end of the last action marks the level completed; a completed group gives
// way to the next one; when none is left the campaign is over: the play
// time goes into the best results, the player's progress is reset and the
// best results replace this screen. A failed game level rolls the whole
// group back to how it was entered.
//
// What comes next (the current group, the next action, what a finished,
// left or failed level changes, the campaign's end) is decided by the
// campaign's progression rules (core::CampaignProgression), which also save
// the player's progress at each change; the screen shows and runs it.
//
// The screen's skin node is "menu/campaign". The first campaign screen of a
// run reads the quests of the levels folder's "dialogs.xml" (quest "q"
// holds the sub-quests of the dialog and scenario actions), with their
// texts from the text table under "menu/dialogs".
//
// The session controller makes the screen (campaign_screen) when the main
// menu opens the campaign. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "Core/level_id.h"
#include "gui/app/basic_screen.h"
#include "gui/dialogs/dialogs.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::larkui {
class ImageTextPushButton;
class TextSpot;
}  // namespace tovre::larkui

namespace tovre::varnok::core {
class CampaignPlayer;
class LevelActionDescriptor;
}  // namespace tovre::varnok::core

namespace tovre::varnok::gui {

class LevelButton;

class CampaignScreen : public BasicScreen {
public:
    // `resume`: the main menu opens the campaign for a player whose
    // remembered level has an autosave (that level's remembered action runs
    // at the first activation, with the screen hidden); the second flag is
    // not used.
    CampaignScreen(ScreenSystem& system, bool resume, bool second);
    ~CampaignScreen() override;

    void on_activated() override;
    void on_calculate() override;
    // Escape leaves the campaign.
    void on_cancel_key() override;
    void on_screen_control_draw(Lark::Graphics& g) override;

    // ---- levels and their actions ----
    // The action at the action index of the current level, or the level's
    // end after its last action.
    void run_next_action();
    void on_level_chosen();
    void choose_level(std::int32_t level);
    // Only in game mode 0 (the campaign mode).
    void on_level_button_click(std::int32_t level);

    // The callbacks the action screens call.
    void on_action_screen_closed(bool pop);
    void on_action_done();
    // A game level was won: its action counts as done at once (and is
    // saved), while the level-complete dialog still shows.
    void on_level_won();
    // The level-complete dialog was closed: the game screen goes and the
    // next action runs.
    void on_level_complete();
    void on_level_end(bool pop);
    void on_level_failed_exit();
    void on_choice_made(const std::string& choice);

    // ---- groups ----
    // False when no group is left (the campaign is then over).
    bool update_current_group();
    // (chapter, group) of the first group that qualifies; (-1, -1) when none.
    std::pair<std::int32_t, std::int32_t> find_current_group() const;
    void on_new_group();
    void record_campaign_time();
    void create_level_buttons();
    std::shared_ptr<LevelButton> create_level_button(std::int32_t level);
    // "menu/campaign/level-button/chapter<c>/button<k>" whose "id" is the
    // level button id; empty (logged) when there is none.
    std::string level_button_skin_path(std::int32_t chapter, const std::string& level_button_id);

    // ---- the back button ----
    void open_game_break_screen();
    void on_game_break_result(GameBreakScreen::ButtonId button);

    // ---- state ----
    const std::shared_ptr<core::LevelID>& current_level() const;
    std::uint32_t action_index() const;
    std::int32_t chapter_index() const;
    std::int32_t group_index() const;
    const std::vector<std::shared_ptr<LevelButton>>& level_buttons() const;
    float first_plane_alpha() const;
    bool choice_pending() const;
    bool resume_pending() const;
    const boost::shared_ptr<Lark::MemoryImage>& background() const;
    larkui::ImageTextPushButton& back_button() const;
    larkui::TextSpot& chosen_level_text() const;

    // The next campaign screen reads the quest file again (tests, tools).
    static void forget_quests();
    // Whether the first drawing of a campaign screen still writes the
    // profiler report (it does once per run).
    static void set_profile_report_pending(bool pending);

private:
    core::CampaignPlayer* player() const;
    void run_dialog(const core::LevelActionDescriptor& action);
    void run_scenario_action(const core::LevelActionDescriptor& action);
    void run_mini_game(const core::LevelActionDescriptor& action);
    void start_game_level(const core::LevelActionDescriptor& action);
    void run_comics(const core::LevelActionDescriptor& action);
    // Passes over the action that cannot run (logged by the caller).
    void skip_action();
    void log_completed_levels();
    void update_chosen_level_text();

    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
