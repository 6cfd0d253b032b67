/*
 * Runs the campaign map: a chapter background, a button for each open level of the current group,
 * and the chain of actions a chosen level plays. A CampaignProgression built from the session
 * decides the current chapter, group, level and next action; this screen only shows its state and
 * opens the screens for each action. run_next_action takes the next step and opens a dialog,
 * scenario picture, mini-game, game level or comics screen. Each of those screens' callbacks marks
 * the action done and calls run_next_action again, until the level is completed and the buttons
 * are rebuilt on the next on_calculate. The quest model is loaded once per process into static
 * state that forget_quests resets.
 */
#include "gui/campaign/campaign_screen.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "Core/campaign.h"
#include "Core/campaign_player.h"
#include "Core/campaign_progression.h"
#include "Core/core_config.h"
#include "Core/level_action.h"
#include "Core/profiles.h"
#include "Core/results.h"
#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/game_files.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/campaign/comics_screen.h"
#include "gui/campaign/level_button.h"
#include "gui/campaign/quest_dialog_screen.h"
#include "gui/menus/best_results_screen.h"
#include "gui/menus/options_screen.h"
#include "gui/minigames/minigame_screen.h"
#include "gui/play/game_screen.h"
#include "gui/play/level_info.h"
#include "larkui/buttons.h"
#include "tovre/config/config_value.h"
#include "larkui/quests.h"
#include "larkui/skin.h"
#include "larkui/spots.h"
#include "tovre/file.h"
#include "tovre/log.h"
#include "tovre/profiler.h"
#include "tovre/math/float_to_int.h"
#include "platform/fs.h"

namespace tovre::varnok::gui {

namespace quests = larkui::quests;

namespace {

// With debug/@cheating set, each activation completes every group before the configured chapter
// and group.
larkui::ConfigValueReadOnly<bool> g_cheating("debug/@cheating", false);
larkui::ConfigValueReadOnly<unsigned> g_start_chapter_index("debug/@start_chapter_index", 0u);
larkui::ConfigValueReadOnly<unsigned> g_start_group_index("debug/@start_group_index", 0u);
// Written into the configuration file; nothing reads it.
larkui::ConfigValueReadOnly<bool> g_open_all_levels("debug/@open_all_levels", false);
// Screen height the first-plane picture is aligned to at the bottom.
larkui::ConfigValueReadOnly<int> g_screen_ly("screen/@ly", 600);
larkui::ConfigValueReadOnly<bool> g_draw_control_rect("debug/@draw_control_rect", false);

const std::string kNode = "menu/campaign";
const char* const kFirstPlane = "data\\Gui\\Backgrounds\\campaign-first-plane";
const char* const kBracketLeft = "data\\Gui\\Buttons\\campaign-bracket-left";
const char* const kBracketRight = "data\\Gui\\Buttons\\campaign-bracket-right";

// Two channels share one name at different levels; function statics build them on first use.
const LogChannel& campaign_log() {
    static const LogChannel channel("Varnok.Campaign", log_information);
    return channel;
}

const LogChannel& campaign_error_log() {
    static const LogChannel channel("Varnok.Campaign", log_error);
    return channel;
}

// The campaign's quests, read once per run.
struct CampaignQuests {
    // Set even when quest "q" is missing, so a file without it is not read again.
    bool loaded = false;
    std::shared_ptr<quests::Quest> quest;  // "q"
};

CampaignQuests& campaign_quests() {
    static CampaignQuests state;
    return state;
}

// Starts true so the first draw of a campaign screen writes one profile report;
// set_profile_report_pending re-arms it.
bool& profile_report_pending() {
    static bool pending = true;
    return pending;
}

void load_campaign_quests() {
    CampaignQuests& state = campaign_quests();
    // Later calls return at once, until forget_quests clears the state.
    if (state.loaded) return;
    ProfileScope scope("quests::init");
    quests::load_quests(quests::model(), core::levels_folder() + "/dialogs.xml");
    state.loaded = true;
    state.quest = quests::model().find("q");
    if (!state.quest)
        campaign_error_log().entry() << "The quest file "
                                     << platform::fs::normalize_separators(core::levels_folder() + "/dialogs.xml")
                                     << " has no quest \"q\": dialog and scenario actions are passed over"
                                     << std::endl;
    // Texts are loaded into the model even when quest "q" is missing.
    quests::load_quest_texts(larkui::Skin::text_table_file_name(), "menu/dialogs", quests::model());
}

// The sub-quest of quest "q" named by an action's id; null (logged) when
// there is none.
quests::SubQuest* campaign_sub_quest(const std::string& id) {
    // With no loaded quest, every id is treated as missing and logged.
    quests::Quest* quest = campaign_quests().quest.get();
    std::shared_ptr<quests::SubQuest> sub = quest ? quest->sub_quest(id) : nullptr;
    if (!sub)
        campaign_error_log().entry() << "No sub-quest \"" << id << "\" in the quest \"q\": the action is passed over"
                                     << std::endl;
    return sub.get();
}

// A name from the campaign file that becomes part of a path.
bool safe_name(const std::string& name) {
    // Accepted only when tovre::is_safe_path_name accepts it and it holds no ':'.
    return tovre::is_safe_path_name(name) && name.find(':') == std::string::npos;
}

larkui::Skin* skin() { return larkui::Skin::primary(); }

// The text laid out in an 800 x 600 box, shrunk to it and centred on the x
// of the node's "position_center_by_x" position.
void lay_out_centred(larkui::TextSpot& spot, const std::string& node) {
    // The text is first laid out in the wide box and the box is then fitted to it. A 300-wide text
    // centred on x 400 starts at x 250. Without a skin the anchor is (0, 0).
    spot.set_size({800, 600});
    spot.fit_box_to_text();
    larkui::Skin* s = skin();
    const math::Point2<int> at = s ? s->position(node + "/position_center_by_x") : math::Point2<int>();
    spot.set_position({at.x - spot.width() / 2, at.y});
}

}  // namespace

struct CampaignScreen::Impl_ {
    // The progression is built from the controller's session, so the controller must already have
    // one when the screen is constructed.
    explicit Impl_(CampaignScreen& screen)
        : back(&screen.control(), kNode + "/back"), rules(screen.session_controller()->session()) {}

    bool resume = false;
    larkui::ImageTextPushButton back;
    std::vector<std::shared_ptr<LevelButton>> buttons;
    // What the player plays next is decided there; the screen shows it.
    core::CampaignProgression rules;
    boost::shared_ptr<Lark::MemoryImage> background;
    bool refresh = false;
    float first_plane_alpha = 255.0f;
    larkui::TextSpot choose_level;
    larkui::TextSpot chosen_level;
    // The running game level was won and its action recorded done.
    bool level_won = false;
};

// The second flag is ignored. A resumed screen keeps its control hidden until activation decides
// whether the remembered level runs or the map is shown.
CampaignScreen::CampaignScreen(ScreenSystem& system, bool resume, bool /*second*/)
    : BasicScreen(system, kNode), impl_(std::make_unique<Impl_>(*this)) {
    (void)g_open_all_levels;
    Impl_& m = *impl_;
    m.resume = resume;
    // A root control with no size from the skin takes the whole screen, so the level buttons have
    // room.
    if (control().dimensions() == larkui::IntSize{0, 0}) control().set_dimensions(larkui::screen_size());
    m.back.set_on_click([this] { open_game_break_screen(); });
    load_campaign_quests();
    if (resume) hide_control();
    if (larkui::Skin* s = skin()) {
        const std::string choose = kNode + "/text_choose_level";
        m.choose_level.set_font(s->node_font(choose + "/font"));
        m.choose_level.set_color(s->color(choose));
        m.choose_level.set_text(s->text(choose));
        lay_out_centred(m.choose_level, choose);
        const std::string chosen = kNode + "/choosed_level";
        m.chosen_level.set_font(s->node_font(chosen + "/font"));
        m.chosen_level.set_color(s->color(chosen));
    }
}

// The buttons are released while the root control they were built on still exists.
CampaignScreen::~CampaignScreen() {
    // The buttons sit on the root control: they go first.
    impl_->buttons.clear();
}

// ------------------------------------------------------------ state

const std::shared_ptr<core::LevelID>& CampaignScreen::current_level() const { return impl_->rules.current_level(); }
std::uint32_t CampaignScreen::action_index() const { return impl_->rules.action_index(); }
std::int32_t CampaignScreen::chapter_index() const { return impl_->rules.chapter_index(); }
std::int32_t CampaignScreen::group_index() const { return impl_->rules.group_index(); }
const std::vector<std::shared_ptr<LevelButton>>& CampaignScreen::level_buttons() const { return impl_->buttons; }
float CampaignScreen::first_plane_alpha() const { return impl_->first_plane_alpha; }
bool CampaignScreen::choice_pending() const { return impl_->rules.choice_pending(); }
bool CampaignScreen::resume_pending() const { return impl_->resume; }
const boost::shared_ptr<Lark::MemoryImage>& CampaignScreen::background() const { return impl_->background; }
larkui::ImageTextPushButton& CampaignScreen::back_button() const { return impl_->back; }
larkui::TextSpot& CampaignScreen::chosen_level_text() const { return impl_->chosen_level; }

// Empties both the static state and the shared model, so the next constructed screen loads the
// quests again.
void CampaignScreen::forget_quests() {
    campaign_quests() = CampaignQuests();
    quests::model().clear();
}

void CampaignScreen::set_profile_report_pending(bool pending) { profile_report_pending() = pending; }

core::CampaignPlayer* CampaignScreen::player() const { return impl_->rules.player(); }

// ------------------------------------------------------------ activation and steps

void CampaignScreen::on_activated() {
    ProfileScope scope("CampaignScreen::on_activated()");
    BasicScreen::on_activated();
    Impl_& m = *impl_;
    if (!m.resume) show_control(true);
    core::CampaignProgression& rules = m.rules;
    if (g_cheating.value()) rules.complete_groups_before(g_start_chapter_index.value(), g_start_group_index.value());

    // The resume flag is cleared first, so only the first activation resumes. When no remembered
    // level remains, the map is shown and rebuilt instead.
    if (m.resume) {
        m.resume = false;
        if (rules.resume_remembered_level()) {
            run_next_action();
        } else {
            show_control(true);
            m.refresh = true;
        }
    } else if (!rules.current_level()) {
        m.refresh = true;
    }

    // A choice moves into the group it opened and starts its first level,
    // once the level that made it has ended (while it still runs its
    // actions, its next screen is on the way).
    if (rules.take_choice()) {
        // When the group cannot be updated, no level is chosen.
        if (update_current_group()) choose_level(0);
    }

    log_completed_levels();
}

// Logs only the levels the player has completed, walking every chapter, group and level in order.
void CampaignScreen::log_completed_levels() {
    // One entry per line, so that every line carries the channel's name.
    core::CampaignPlayer* p = player();
    campaign_log().entry() << "Пройденные уровни:" << std::endl;
    if (!p) return;
    const core::Campaign& campaign = session_controller()->session().campaign();
    for (std::uint32_t c = 0; c < campaign.num_chapters(); ++c) {
        const core::Campaign::Chapter& chapter = campaign.chapter(c);
        for (std::uint32_t g = 0; g < chapter.num_groups(); ++g) {
            for (std::uint32_t l = 0; l < chapter.group(g).num_levels(); ++l) {
                const core::LevelID id{std::int32_t(c), std::int32_t(g), std::int32_t(l)};
                if (!p->is_level_completed(id)) continue;
                campaign_log().entry() << "\tУровень " << id.to_string() << " пройден за время: "
                                       << p->level_time(id) << std::endl;
            }
        }
    }
}

void CampaignScreen::on_calculate() {
    ProfileScope scope("CampaignScreen::on_calculate()");
    BasicScreen::on_calculate();
    Impl_& m = *impl_;
    // frame_time_ms 16 gives dt 0.016 s.
    const float dt = float(screen_system().frame_time_ms()) * 0.001f;
    // Buttons are rebuilt here rather than in callbacks, so the rebuild happens once per frame at
    // most, however many actions asked for it.
    if (m.refresh) {
        m.refresh = false;
        if (update_current_group()) create_level_buttons();
    }
    for (const auto& button : m.buttons) button->update(dt);
    // Outside chapter 0 the first plane fades at 127.5 per second, from 255 to 0 in 2 s. It stays
    // at 0 once there.
    if (m.rules.chapter_index() != 0) m.first_plane_alpha = std::max(0.0f, m.first_plane_alpha - dt * 127.5f);
    update_chosen_level_text();
}

// The text is emptied every step and refilled from the first button whose is_activated answers
// true. Its wording comes from the skin node "levels/" plus the button's name.
void CampaignScreen::update_chosen_level_text() {
    Impl_& m = *impl_;
    m.chosen_level.set_text(std::string());
    larkui::Skin* s = skin();
    if (!s) return;
    for (const auto& button : m.buttons) {
        if (!button->is_activated()) continue;
        m.chosen_level.set_text(s->text(kNode + "/levels/" + button->name()));
        lay_out_centred(m.chosen_level, kNode + "/choosed_level");
        break;
    }
}

// Only queues the pop; the campaign state stays in the progression.
void CampaignScreen::on_cancel_key() { system().queue_pop_screen(); }

// ------------------------------------------------------------ groups

std::pair<std::int32_t, std::int32_t> CampaignScreen::find_current_group() const {
    return impl_->rules.find_current_group();
}

// A false answer from the progression goes to record_campaign_time and leaves the background and
// buttons as they were. On success the background is dropped first, so a refused or missing
// picture leaves no background rather than the previous chapter's.
bool CampaignScreen::update_current_group() {
    Impl_& m = *impl_;
    if (!m.rules.update_current_group([this] { on_new_group(); })) {
        record_campaign_time();
        return false;
    }
    {
        ProfileScope scope("CampaignScreen::get_background()");
        const std::string& name =
            m.rules.campaign().chapter(std::uint32_t(m.rules.chapter_index())).background;
        m.background.reset();
        if (!safe_name(name))
            campaign_error_log().entry() << "Refused the chapter background \"" << name << "\"" << std::endl;
        else if (larkui::Skin* s = skin())
            m.background = s->image_ptr(resource_root() + "/Gui/backgrounds/" + name, true);
    }
    return true;
}

void CampaignScreen::on_new_group() {
    ProfileScope scope("CampaignScreen::on_new_group()");
    impl_->rules.enter_group();
}

// Does nothing unless the progression reports the campaign finished. Otherwise the pop is queued
// before the modal push, so the best results replace the campaign screen.
void CampaignScreen::record_campaign_time() {
    if (!impl_->rules.finish_campaign()) return;
    system().queue_pop_screen();
    system().queue_push_modal_screen(session_controller()->best_results_screen());
}

// chapter_index below 0 leaves the map empty. Closed levels get no button, so the list index and
// the level index can differ; each button keeps its own level in its click callback.
void CampaignScreen::create_level_buttons() {
    Impl_& m = *impl_;
    m.buttons.clear();
    const std::int32_t chapter = m.rules.chapter_index();
    if (chapter < 0) return;
    const core::Campaign::Group& group =
        m.rules.campaign().chapter(std::uint32_t(chapter)).group(std::uint32_t(m.rules.group_index()));
    for (std::uint32_t l = 0; l < group.num_levels(); ++l)
        if (auto button = create_level_button(std::int32_t(l))) m.buttons.push_back(std::move(button));
}

std::shared_ptr<LevelButton> CampaignScreen::create_level_button(std::int32_t level) {
    const core::CampaignProgression& rules = impl_->rules;
    if (!rules.level_open(level)) return nullptr;
    const std::int32_t chapter = rules.chapter_index();
    const std::string& id = rules.campaign()
                                .chapter(std::uint32_t(chapter))
                                .group(std::uint32_t(rules.group_index()))
                                .level(std::uint32_t(level))
                                .level_button_id;
    auto button = std::make_shared<LevelButton>(&control(), level_button_skin_path(chapter, id), id);
    button->set_on_click([this, level] { on_level_button_click(level); });
    button->set_enabled(true);
    button->set_open(true);
    return button;
}

// Scans chapterN/button0, button1 and so on until a node has no "id", and returns the first node
// whose id matches. With no match, or no skin, it logs and returns an empty path.
std::string CampaignScreen::level_button_skin_path(std::int32_t chapter, const std::string& level_button_id) {
    larkui::Skin* s = skin();
    for (int k = 0; s; ++k) {
        const std::string node =
            kNode + "/level-button/chapter" + std::to_string(chapter) + "/button" + std::to_string(k);
        if (!s->has_value(node, "id")) break;
        if (s->string_value(node, "id") == level_button_id) return node;
    }
    campaign_error_log().entry() << "Could not find button_skin_path for chapter = " << chapter
                                 << " button_id = " << level_button_id << std::endl;
    return std::string();
}

// ------------------------------------------------------------ levels

void CampaignScreen::on_level_button_click(std::int32_t level) {
    // Level buttons act only when the player's game_mode is 0; with no player the click is
    // ignored.
    core::CampaignPlayer* p = player();
    if (p && p->game_mode == 0) choose_level(level);
}

// The progression takes the choice, and the level's actions start only if it then has a current
// level and there is a player.
void CampaignScreen::choose_level(std::int32_t level) {
    impl_->rules.choose_level(level);
    on_level_chosen();
}

void CampaignScreen::on_level_chosen() {
    if (!impl_->rules.current_level() || !player()) return;
    run_next_action();
}

// A level_completed step only marks the map for a rebuild. Any other step kind stops the chain
// until a callback calls in again.
void CampaignScreen::run_next_action() {
    const core::CampaignStep step = impl_->rules.next_step();
    switch (step.kind) {
    case core::CampaignStep::run_action: break;
    case core::CampaignStep::level_completed: impl_->refresh = true; return;
    default: return;
    }
    const core::LevelActionDescriptor& action = *step.action;
    switch (action.type) {
    case core::level_action_dialog: run_dialog(action); break;
    case core::level_action_scenario_action: run_scenario_action(action); break;
    case core::level_action_mini_game: run_mini_game(action); break;
    case core::level_action_game: start_game_level(action); break;
    case core::level_action_comics: run_comics(action); break;
    // An action type with no handler is marked done and the chain moves on at once.
    default: skip_action(); break;
    }
}

// Marks the action done before asking for the next step, so the same action is not returned again.
void CampaignScreen::skip_action() {
    impl_->rules.action_done();
    run_next_action();
}

void CampaignScreen::run_dialog(const core::LevelActionDescriptor& action) {
    const auto* data = action.data_as<core::LevelActionData_Dialog>();
    // A dialog whose sub-quest is missing is logged and skipped.
    quests::SubQuest* sub = campaign_sub_quest(data->id);
    if (!sub) {
        skip_action();
        return;
    }
    // The dialog's choice goes to the progression through on_choice_made. Its close pops with
    // true, queueing one pop before the action is marked done.
    auto dialog = std::make_shared<dunmere::QuestDialogScreen>(
        screen_system(), *sub, quests::quest_events(), [this](const std::string& choice) { on_choice_made(choice); });
    dialog->set_close_callback([this] { on_action_screen_closed(true); });
    // A game screen of the dialog's background level is held by the controller and pushed plainly
    // beneath the modal dialog.
    std::shared_ptr<GameScreen> scenery =
        session_controller()->create_game_screen(std::make_shared<LevelInfo>(data->background_level_path()));
    system().queue_push_screen(scenery.get());
    session_controller()->push_modal_screen(dialog);
}

void CampaignScreen::run_scenario_action(const core::LevelActionDescriptor& action) {
    const auto* data = action.data_as<core::LevelActionData_ScenarioAction>();
    quests::SubQuest* sub = data ? campaign_sub_quest(data->id) : nullptr;
    // A missing sub-quest or a refused picture name skips the action, with each case logged.
    if (sub && !safe_name(data->image)) {
        campaign_error_log().entry() << "Refused the scenario picture \"" << data->image
                                     << "\": the action is passed over" << std::endl;
        sub = nullptr;
    }
    if (!sub) {
        skip_action();
        return;
    }
    auto screen = std::make_shared<dunmere::ScenarioActionScreen>(screen_system(), *sub, quests::quest_events(),
                                                                  data->image);
    // Closing passes false: unlike the dialog, no scenery screen was pushed under it.
    screen->set_close_callback([this] { on_action_screen_closed(false); });
    session_controller()->push_modal_screen(screen);
}

void CampaignScreen::run_mini_game(const core::LevelActionDescriptor& action) {
    const auto* data = action.data_as<core::LevelActionData_MiniGame>();
    std::shared_ptr<MiniGameScreen> screen;
    try {
        // The factory returns a raw pointer that is owned here from then on; a null answer also
        // counts as no screen.
        if (data) screen.reset(create_minigame_screen(screen_system(), data->mini_game_type, data->id));
    } catch (const std::exception& e) {
        // A mini-game this build has no screen for, or whose settings do not
        // read, is passed over rather than ending the campaign.
        campaign_error_log().entry() << "The mini-game \"" << data->mini_game_type << "\" (" << data->id
                                     << ") could not be opened: " << e.what() << "; it is passed over" << std::endl;
    }
    // With no screen, the action counts as done and the chain moves on, so the campaign does not
    // stop.
    if (!screen) {
        on_action_done();
        return;
    }
    // Completing runs the next action. Closing only reports the level end and queues no pop.
    screen->set_on_complete([this] { on_action_done(); });
    screen->set_on_close([this] { on_level_end(false); });
    session_controller()->push_modal_screen(screen);
}

void CampaignScreen::start_game_level(const core::LevelActionDescriptor& action) {
    const auto* data = action.data_as<core::LevelActionData_Game>();
    // Requires a current level; the level's name is its path without the extension.
    const core::LevelID& current = *impl_->rules.current_level();
    auto level = std::make_shared<LevelInfo>(current, level_name_without_extension(data->level_path()));
    std::shared_ptr<GameScreen> game = session_controller()->create_game_screen(level);
    // Cleared for each new game, so on_level_won counts once per game level.
    impl_->level_won = false;
    game->set_level_won_callback([this] { on_level_won(); });
    game->set_level_complete_callback([this] { on_level_complete(); });
    game->set_exit_callback([this] { on_level_failed_exit(); });
    game->set_level_end_callback([this] { on_level_end(true); });
    // A plain push: the controller already holds the game screen until it is popped.
    system().queue_push_screen(game.get());
}

void CampaignScreen::run_comics(const core::LevelActionDescriptor& action) {
    const auto* data = action.data_as<core::LevelActionData_Comics>();
    std::shared_ptr<ComicsScreen> comics = create_comics_screen(screen_system(), data->images_folder,
                                                                data->fragments_skin_path, [this] { on_action_done(); });
    // Held by the controller and pushed; when the comics end, the action is marked done and the
    // chain continues.
    session_controller()->push_screen(comics);
}

// ------------------------------------------------------------ callbacks

void CampaignScreen::on_action_screen_closed(bool pop) {
    if (pop) system().queue_pop_screen();
    impl_->rules.action_done();
    run_next_action();
}

void CampaignScreen::on_action_done() {
    impl_->rules.action_done();
    run_next_action();
}

// The first win marks the action done; later calls in the same game are ignored.
void CampaignScreen::on_level_won() {
    if (impl_->level_won) return;
    impl_->level_won = true;
    impl_->rules.action_done();
}

// Pops the game screen, marks the action done only if no win was counted, then resets the flag and
// runs the next action.
void CampaignScreen::on_level_complete() {
    system().queue_pop_screen();
    // The win normally counted when it happened.
    if (!impl_->level_won) impl_->rules.action_done();
    impl_->level_won = false;
    run_next_action();
}

// Game levels pass true, so their screen is popped; mini-games pass false.
void CampaignScreen::on_level_end(bool pop) {
    impl_->rules.level_end();
    if (pop) system().queue_pop_screen();
}

void CampaignScreen::on_level_failed_exit() { impl_->rules.level_failed(); }

void CampaignScreen::on_choice_made(const std::string& choice) { impl_->rules.choice_made(choice); }

// ------------------------------------------------------------ the back button

void CampaignScreen::open_game_break_screen() {
    GameBreakScreen* dialog = session_controller()->game_break_screen();
    dialog->set_dialog_result_callback([this](GameBreakScreen::ButtonId button) { on_game_break_result(button); });
    system().queue_push_modal_screen(dialog);
}

void CampaignScreen::on_game_break_result(GameBreakScreen::ButtonId button) {
    // The dialog is popped first. Exit queues a second pop for the campaign screen itself. Options
    // opens the options screen, whose close pops only that screen.
    system().queue_pop_screen();
    switch (button) {
    case GameBreakScreen::exit: system().queue_pop_screen(); break;
    case GameBreakScreen::options: {
        OptionsScreen* options = session_controller()->options_screen();
        options->set_close_callback([this](OptionsScreen::ButtonId) { system().queue_pop_screen(); });
        system().queue_push_modal_screen(options);
        break;
    }
    default: break;
    }
}

// ------------------------------------------------------------ drawing

void CampaignScreen::on_screen_control_draw(Lark::Graphics& g) {
    Impl_& m = *impl_;
    // Written once, on the first draw after the flag is set, with a zero argument.
    if (profile_report_pending()) {
        write_profile_report(0.0f);
        profile_report_pending() = false;
    }
    g.push_state();
    // The drawing order is background, level buttons, first plane, texts, brackets and the
    // optional debug rectangle, each over the last.
    if (m.background) g.draw_image(m.background.get(), 0, 0);
    for (const auto& button : m.buttons) button->draw_on(g);
    larkui::Skin* s = skin();
    if (m.first_plane_alpha != 0.0f && s) {
        if (auto plane = s->image_ptr(kFirstPlane)) {
            g.set_tint_images(true);
            g.set_color(Lark::Color(255, 255, 255, static_cast<int>(m.first_plane_alpha)));
            // Bottom-aligned to the configured screen height: height 600 and a 200-row plane give
            // y 400.
            g.draw_image(plane.get(), 0, g_screen_ly.value() - plane->get_cel_height());
            g.set_tint_images(false);
        }
    }
    m.choose_level.draw(g);
    m.chosen_level.draw(g);
    if (m.back.is_activated() && s) {
        // Each bracket is drawn when its picture is there. Both stand at the
        // height the left one gives; the right one alone takes its own.
        auto left = s->image_ptr(kBracketLeft);
        auto right = s->image_ptr(kBracketRight);
        const larkui::IntPoint at = m.back.position();
        const larkui::IntSize size = m.back.dimensions();
        const auto* level_by = left ? left.get() : right.get();
        // The brackets are centred vertically on the back button. With a 40-high button and a
        // 60-high left picture, y = at.y - 10.
        const int y = level_by ? at.y - (level_by->get_cel_height() - size.height) / 2 : at.y;
        if (left) g.draw_image(left.get(), at.x - left->get_cel_width(), y);
        if (right) g.draw_image(right.get(), at.x + size.width, y);
    }
    // Debug outline of the back button.
    if (g_draw_control_rect.value()) {
        g.set_color(Lark::Color(255, 255, 255, 255));
        g.draw_rect(m.back.position().x, m.back.position().y, m.back.dimensions().width, m.back.dimensions().height);
    }
    g.pop_state();
}

}  // namespace tovre::varnok::gui
