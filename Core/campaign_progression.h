// The campaign's progression rules: which group of levels is current, what
// entering a group resets, which action of the chosen level runs next, what
// a finished, left or failed level changes in the player's progress, and
// when the campaign is over. The campaign screen asks and shows; these
// rules decide, so the campaign can be walked without any screen:
//
//     CampaignProgression rules(session);
//     if (!rules.update_current_group()) rules.finish_campaign();
//     rules.choose_level(0);
//     for (CampaignStep step = rules.next_step(); step.kind == CampaignStep::run_action;
//          step = rules.next_step()) {
//         ... run step.action ...
//         rules.action_done();
//     }
//
// The current group is the first one, in campaign order, whose required
// choices the player has made and that still has a level to complete.
// Entering a group other than the remembered one gives the player the
// group's tips and lives and keeps a copy of the progress record, to which
// a failed game level rolls the group back.
//
// Every change of the campaign progress (an action or a level finished, a
// group entered, a quest answer taken, a group rolled back, the campaign
// ended) writes the profile list at once, through a temporary file and a
// rename: a program that ends the wrong way loses none of it. A failed
// write is logged.
//
// The debug switch "debug/@skip_dialogs" passes over every dialog action.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Core/level_id.h"

namespace tovre::varnok::core {

class Campaign;
class CampaignPlayer;
class LevelActionDescriptor;
class SingleSession;

struct CampaignStep {
    enum Kind {
        // Nothing runs: no level is chosen, there is no player, or the
        // chosen level is not in the campaign (logged; the choice is gone).
        idle,
        // `action` runs; its end is reported by action_done (or level_end,
        // level_failed).
        run_action,
        // The level's dialog needs levels not completed yet: the level stays
        // chosen at that action.
        wait,
        // The level's last action has ended: the level is completed and no
        // level is chosen; the group's levels are to be shown again.
        level_completed,
    };
    Kind kind = idle;
    const LevelActionDescriptor* action = nullptr;
};

class CampaignProgression {
public:
    // The session's campaign and current player; the session outlives the
    // rules. Without a current player every question answers "nothing".
    explicit CampaignProgression(SingleSession& session);
    ~CampaignProgression();
    CampaignProgression(const CampaignProgression&) = delete;
    CampaignProgression& operator=(const CampaignProgression&) = delete;

    // The current player's campaign progress, or null.
    CampaignPlayer* player() const;
    const Campaign& campaign() const;

    // The chosen level (empty when none).
    const std::shared_ptr<LevelID>& current_level() const;
    // The action of the chosen level that runs next.
    std::uint32_t action_index() const;
    // The current group; -1 before the first update_current_group.
    std::int32_t chapter_index() const;
    std::int32_t group_index() const;
    // A quest answer was taken since the last take_choice.
    bool choice_pending() const;

    // The debug cheat: every level of the chapters before `last_chapter`
    // and of its groups before `last_group` is completed.
    void complete_groups_before(std::uint32_t last_chapter, std::uint32_t last_group);

    // Chooses the player's remembered level at its remembered action (a
    // program that ended inside a level goes on there). False (logged) when
    // there is no player or the remembered level is not in the campaign.
    bool resume_remembered_level();

    // (chapter, group) of the current group; (-1, -1) when none is left.
    std::pair<std::int32_t, std::int32_t> find_current_group() const;
    // Makes the current group the rules' group, entering it when the
    // player's remembered level lies in another one: through `on_new_group`
    // when given (a step of the caller's own that calls enter_group), else
    // by enter_group at once. False when no group is left: the campaign is
    // over (see finish_campaign).
    bool update_current_group(const std::function<void()>& on_new_group = {});
    // The player enters the rules' group: its tips and lives, the copy of
    // the progress record, no level chosen, the player's autosaves removed.
    void enter_group();
    // The end of the campaign: the play time goes into the best times, the
    // player's autosaves are removed and the progress starts over. False
    // (nothing done) without a player.
    bool finish_campaign();

    // The level of the current group is still to play (its button shows).
    bool level_open(std::int32_t level) const;
    // Chooses a level of the current group at the action it reached: the
    // saved position is dropped and the level's record starts again.
    void choose_level(std::int32_t level);

    // What happens next in the chosen level. Actions that cannot run (an
    // unknown type, one without its data, a game without a level file, a
    // dialog under the skip switch) are logged and passed over. A game or
    // mini-game makes the chosen level the player's remembered one. After
    // the last action the level is completed (and saved, unless action_done
    // did so already) and no level is chosen any more.
    CampaignStep next_step();
    // The running action ended: the next one is remembered (and saved);
    // after the last one the level is completed and saved at once, and the
    // next step reports it. A game level's win counts here as soon as it
    // happens, before its level-complete dialog shows.
    void action_done();
    // The level was left before its end: no level is chosen.
    void level_end();
    // A game level was lost: every level of the group is open again and the
    // progress record is the one taken when the group was entered.
    void level_failed();
    // A quest answer: the choice is kept (and saved).
    void choice_made(const std::string& choice);
    // True once after a quest answer when no level is chosen any more (the
    // answer may have opened a group).
    bool take_choice();

    // Writes the profile list now; false (logged) when it cannot be written.
    bool save_progress();

private:
    // The chosen level is completed, the player remembers no level of the
    // group, and the profile list is written.
    void record_completion();

    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::core
