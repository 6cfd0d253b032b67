/*
 * Applies the campaign rules to the session's Campaign and the current profile's CampaignPlayer.
 * Impl_ holds the rules' own state: the chosen level, its next action index, the current chapter
 * and group (-1 until set), a pending quest-answer flag, and whether the chosen level's completion
 * is already recorded. The usual order is update_current_group, which may call enter_group, then
 * choose_level or resume_remembered_level, then next_step and action_done in turn until next_step
 * reports level_completed. level_end and level_failed drop the chosen level early. Most progress
 * changes are followed at once by save_progress.
 */
#include "Core/campaign_progression.h"

#include <algorithm>
#include <exception>

#include <boost/make_shared.hpp>

#include "Core/campaign.h"
#include "Core/campaign_player.h"
#include "Core/level_action.h"
#include "Core/profiles.h"
#include "Core/results.h"
#include "Core/session.h"
#include "tovre/config/config_value.h"
#include "tovre/log.h"
#include "tovre/math/float_to_int.h"

namespace tovre::varnok::core {

namespace {

// Read-only config switch; when it is true, next_step skips every dialog action.
larkui::ConfigValueReadOnly<bool> g_progression_skip_dialogs("debug/@skip_dialogs", false);

const LogChannel& progression_error_log() {
    static const LogChannel channel("Varnok.Campaign", log_error);
    return channel;
}

// Trouble the campaign gets past (it opens as usual).
const LogChannel& progression_warning_log() {
    static const LogChannel channel("Varnok.Campaign", log_warning);
    return channel;
}

}  // namespace

struct CampaignProgression::Impl_ {
    explicit Impl_(SingleSession& s) : session(s) {}

    // Expects chapter and group_index to be set; callers check chapter >= 0 first. A -1 cast to
    // uint32 would make Campaign's at() throw.
    const Campaign::Group& group() const {
        return session.campaign().chapter(std::uint32_t(chapter)).group(std::uint32_t(group_index));
    }

    SingleSession& session;
    // A null pointer means no level is chosen; the shared pointer is what current_level() hands
    // out.
    std::shared_ptr<LevelID> current;
    std::uint32_t action_index = 0;
    std::int32_t chapter = -1;
    std::int32_t group_index = -1;
    // Set by choice_made and cleared only by take_choice.
    bool choice = false;
    // The chosen level's completion is recorded (and saved) already: its
    // last action was reported done.
    bool completion_recorded = false;
};

CampaignProgression::CampaignProgression(SingleSession& session) : impl_(std::make_unique<Impl_>(session)) {}

CampaignProgression::~CampaignProgression() = default;

// Null whenever the session has no profile; every rule below checks for it.
CampaignPlayer* CampaignProgression::player() const {
    SingleSession& session = impl_->session;
    if (!session.has_profile()) return nullptr;
    return session.profile()->campaign_player().get();
}

const Campaign& CampaignProgression::campaign() const { return impl_->session.campaign(); }

const std::shared_ptr<LevelID>& CampaignProgression::current_level() const { return impl_->current; }
std::uint32_t CampaignProgression::action_index() const { return impl_->action_index; }
std::int32_t CampaignProgression::chapter_index() const { return impl_->chapter; }
std::int32_t CampaignProgression::group_index() const { return impl_->group_index; }
bool CampaignProgression::choice_pending() const { return impl_->choice; }

bool CampaignProgression::save_progress() {
    Profiles* profiles = impl_->session.profiles();
    if (!profiles) return false;
    // A failure is logged and told to the player by the file's own way.
    return profiles->save().ok();
}

// ------------------------------------------------------------ groups

void CampaignProgression::complete_groups_before(std::uint32_t last_chapter, std::uint32_t last_group) {
    CampaignPlayer* p = player();
    if (!p) return;
    const Campaign& c = campaign();
    // Takes chapters up to and including last_chapter, but only the groups below last_group in
    // that last chapter. For (1, 2), every group of chapter 0 and groups 0 and 1 of chapter 1 are
    // filled. Each level gets a zero PlayResult, which marks it completed; a stored result is
    // replaced only if the zero result beats it.
    for (std::uint32_t ch = 0; ch <= last_chapter && ch < c.num_chapters(); ++ch) {
        const Campaign::Chapter& chapter = c.chapter(ch);
        // min keeps last_group within the chapter's group count.
        const std::uint32_t groups = ch == last_chapter ? std::min(last_group, chapter.num_groups()) : chapter.num_groups();
        for (std::uint32_t g = 0; g < groups; ++g)
            for (std::uint32_t l = 0; l < chapter.group(g).num_levels(); ++l)
                p->set_level_result(LevelID(std::int32_t(ch), std::int32_t(g), std::int32_t(l)),
                                    boost::make_shared<PlayResult>(0));
    }
}

bool CampaignProgression::resume_remembered_level() {
    Impl_& m = *impl_;
    CampaignPlayer* p = player();
    // LevelID::none() is used only so the log line has an id to show when there is no player.
    const LevelID remembered = p ? p->progress[0].current_level : LevelID::none();
    if (!p || !campaign().contains(remembered)) {
        progression_warning_log().entry() << "The remembered level " << remembered.to_string()
                                          << " is not in the campaign: the campaign opens as usual" << std::endl;
        return false;
    }
    m.current = std::make_shared<LevelID>(remembered);
    m.chapter = remembered.chapter();
    m.group_index = remembered.group();
    // A negative stored index is clamped to 0 before the unsigned cast.
    m.action_index = static_cast<std::uint32_t>(std::max(0, p->action_index(remembered)));
    m.completion_recorded = false;
    return true;
}

std::pair<std::int32_t, std::int32_t> CampaignProgression::find_current_group() const {
    CampaignPlayer* p = player();
    if (!p) return {-1, -1};
    const Campaign& c = campaign();
    for (std::uint32_t ch = 0; ch < c.num_chapters(); ++ch) {
        const Campaign::Chapter& chapter = c.chapter(ch);
        for (std::uint32_t g = 0; g < chapter.num_groups(); ++g) {
            const Campaign::Group& group = chapter.group(g);
            // all_of over an empty list is true, so a group without choices always qualifies. Each
            // completion check goes through is_level_completed, which grows the player's
            // level-state table to the checked id.
            const bool chosen = std::all_of(group.choices.begin(), group.choices.end(),
                                            [p](const std::string& choice) { return p->has_choice(choice); });
            if (!chosen) continue;
            for (std::uint32_t l = 0; l < group.num_levels(); ++l)
                if (!p->is_level_completed(LevelID(std::int32_t(ch), std::int32_t(g), std::int32_t(l))))
                    return {std::int32_t(ch), std::int32_t(g)};
        }
    }
    return {-1, -1};
}

bool CampaignProgression::update_current_group(const std::function<void()>& on_new_group) {
    Impl_& m = *impl_;
    const auto [chapter, group] = find_current_group();
    if (chapter < 0) return false;
    m.chapter = chapter;
    m.group_index = group;
    CampaignPlayer* p = player();
    // The group is entered only when the remembered level lies in another group. A program
    // restarted inside the same group keeps its tips, lives and group copy.
    if (p && (p->progress[0].current_level.chapter() != chapter || p->progress[0].current_level.group() != group)) {
        if (on_new_group)
            on_new_group();
        else
            enter_group();
    }
    return true;
}

void CampaignProgression::enter_group() {
    Impl_& m = *impl_;
    CampaignPlayer* p = player();
    if (!p || m.chapter < 0) return;
    const Campaign::Group& group = m.group();
    GameProgress& progress = p->progress[0];
    // Level -1 records the group as entered with no level remembered. The copy into progress[1] is
    // taken after tips and lives are set, so level_failed restores them as well.
    progress.current_level = LevelID(m.chapter, m.group_index, -1);
    progress.tips = group.num_tips;
    progress.lives = group.num_fouls;
    p->progress[1] = progress;
    m.current.reset();
    m.session.remove_profile_autosaves();
    save_progress();
}

bool CampaignProgression::finish_campaign() {
    SingleSession& session = impl_->session;
    CampaignPlayer* p = player();
    if (!p) return false;
    // Play time is converted with saturation to int32 for the PlayResult.
    const auto play_time = tovre::math::saturating_int<std::int32_t>(p->progress[0].play_time);
    session.add_best_time(ResultEntry(session.profile()->name(), boost::make_shared<PlayResult>(play_time)));
    session.remove_profile_autosaves();
    // The reset comes before the save, so the written profile already starts over.
    p->reset();
    save_progress();
    return true;
}

// ------------------------------------------------------------ levels

bool CampaignProgression::level_open(std::int32_t level) const {
    CampaignPlayer* p = player();
    // A level is open while it is not completed; before any group is set, every level reads
    // closed.
    return p && impl_->chapter >= 0 && !p->is_level_completed(LevelID(impl_->chapter, impl_->group_index, level));
}

void CampaignProgression::choose_level(std::int32_t level) {
    Impl_& m = *impl_;
    // The level is chosen even without a player, but next_step then returns idle.
    m.current = std::make_shared<LevelID>(m.chapter, m.group_index, level);
    m.completion_recorded = false;
    CampaignPlayer* p = player();
    if (!p) return;
    // set_has_saved_position has an effect only in game mode 0.
    p->set_has_saved_position(false);
    p->current_mode_record().reset();
    m.action_index = static_cast<std::uint32_t>(std::max(0, p->action_index(*m.current)));
}

CampaignStep CampaignProgression::next_step() {
    Impl_& m = *impl_;
    CampaignPlayer* p = player();
    if (!m.current || !p) return {};
    if (!campaign().contains(*m.current)) {
        progression_error_log().entry() << "The level " << m.current->to_string() << " is not in the campaign"
                                        << std::endl;
        m.current.reset();
        return {};
    }
    const Campaign::Level& level = campaign().level(*m.current);
    // Each action passed over has its index stored. A return leaves action_index on the returned
    // action, so action_done moves past it.
    for (; m.action_index < level.actions.size(); ++m.action_index) {
        p->set_action_index(*m.current, std::int32_t(m.action_index));
        const LevelActionDescriptor& action = level.actions[m.action_index];
        switch (action.type) {
        case level_action_dialog: {
            if (g_progression_skip_dialogs.value()) continue;
            const auto* data = action.data_as<LevelActionData_Dialog>();
            if (!data) continue;
            // A wait return leaves action_index unchanged, so the next call checks the same dialog
            // again. A number above max_index counts as not completed, which keeps
            // is_level_completed from throwing.
            for (std::uint32_t n : data->need_for_open) {
                if (n > std::uint32_t(CampaignPlayer::max_index) ||
                    !p->is_level_completed(LevelID(m.chapter, m.group_index, std::int32_t(n))))
                    return {CampaignStep::wait, &action};
            }
            return {CampaignStep::run_action, &action};
        }
        case level_action_scenario_action:
            if (!action.data_as<LevelActionData_ScenarioAction>()) continue;
            return {CampaignStep::run_action, &action};
        // A mini-game runs without any check of its data.
        case level_action_mini_game:
            p->progress[0].current_level = *m.current;
            return {CampaignStep::run_action, &action};
        case level_action_game: {
            const auto* data = action.data_as<LevelActionData_Game>();
            if (!data || data->fname.empty()) {
                progression_error_log().entry() << "A game action of the level " << m.current->to_string()
                                                << " names no level file: it is passed over" << std::endl;
                continue;
            }
            p->progress[0].current_level = *m.current;
            return {CampaignStep::run_action, &action};
        }
        case level_action_comics:
            if (!action.data_as<LevelActionData_Comics>()) continue;
            return {CampaignStep::run_action, &action};
        default:
            progression_error_log().entry() << "An action of unknown type " << action.type << " is passed over"
                                            << std::endl;
            continue;
        }
    }
    // Records completion only once: action_done may already have done it after the last action.
    if (!m.completion_recorded) record_completion();
    m.current.reset();
    m.completion_recorded = false;
    return {CampaignStep::level_completed, nullptr};
}

void CampaignProgression::record_completion() {
    Impl_& m = *impl_;
    CampaignPlayer* p = player();
    if (!p || !m.current) return;
    p->set_level_result(*m.current, boost::make_shared<PlayResult>(0));
    // Keeps the group but remembers no level, so resume_remembered_level later finds nothing in
    // the campaign to resume.
    p->progress[0].current_level.set_level(-1);
    m.completion_recorded = true;
    save_progress();
}

void CampaignProgression::action_done() {
    Impl_& m = *impl_;
    // The index advances even when there is no player or level, so it stays in step with the
    // actions actually run.
    ++m.action_index;
    CampaignPlayer* p = player();
    if (!p || !m.current || !campaign().contains(*m.current)) return;
    // After the last action the level is completed at once: a program that
    // ends before the next step (a kill on the level-complete dialog) keeps
    // the level won.
    if (m.action_index >= campaign().level(*m.current).actions.size()) {
        record_completion();
        return;
    }
    // Stores the next action's index, so a restart resumes at that action.
    p->set_action_index(*m.current, std::int32_t(m.action_index));
    save_progress();
}

void CampaignProgression::level_end() {
    if (CampaignPlayer* p = player()) p->progress[0].current_level.set_level(-1);
    impl_->current.reset();
}

void CampaignProgression::level_failed() {
    Impl_& m = *impl_;
    CampaignPlayer* p = player();
    if (p && m.chapter >= 0) {
        const Campaign::Group& group = m.group();
        // Only the completion flags are cleared; stored best results stay. Then the record taken
        // on entering the group replaces the current one.
        for (std::uint32_t l = 0; l < group.num_levels(); ++l)
            p->clear_level_completed(LevelID(m.chapter, m.group_index, std::int32_t(l)));
        p->progress[0] = p->progress[1];
    }
    m.current.reset();
    // Autosaves are removed even without a player, but the save happens only with one.
    m.session.remove_profile_autosaves();
    if (p) save_progress();
}

void CampaignProgression::choice_made(const std::string& choice) {
    if (CampaignPlayer* p = player()) {
        p->add_choice(choice);
        save_progress();
    }
    impl_->choice = true;
}

bool CampaignProgression::take_choice() {
    Impl_& m = *impl_;
    // Answers only when no level is chosen. The flag stays set until then, so an answer given
    // during a level is reported once the level is left.
    if (!m.choice || m.current) return false;
    m.choice = false;
    return true;
}

}  // namespace tovre::varnok::core
