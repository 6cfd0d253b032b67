// The twelve lessons of the tutorial: when each is due, what it says and
// points at, and when the player has understood.
#include <stdexcept>

#include "Core/campaign_player.h"
#include "Core/session.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/minigames/minigame_kinds.h"
#include "gui/minigames/minigame_screen.h"
#include "gui/play/fairy_renderer.h"
#include "gui/play/game_desktop.h"
#include "gui/play/interface.h"
#include "gui/play/obj_renderer.h"
#include "gui/tutor/tutor.h"
#include "gui/tutor/tutor_tooltip.h"
#include "larkui/buttons.h"
#include "tovre/config/config_value.h"
#include "larkui/minigame.h"
#include "larkui/skin.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/inventory.h"
#include "logic/objs_data.h"
#include "logic/placed_objs.h"
#include "logic/services.h"

namespace tovre::varnok {

namespace {

namespace lg = logic;
using larkui::ConfigValueReadOnly;
using ImageRef = boost::shared_ptr<Lark::Image>;

// Delay after a closed tooltip before the same lesson may remind again, on the tutor's clock;
// several lessons share it.
ConfigValueReadOnly<float>& remind_interval() {
    static ConfigValueReadOnly<float> v("tutor/@remind_interval", 3.0f);
    return v;
}
// Clock time before the dynamic-object lesson may be due.
ConfigValueReadOnly<float>& dyn_obj_time_to_teach() {
    static ConfigValueReadOnly<float> v("tutor_lesson_dyn_obj/@time_to_teach", 15.0f);
    return v;
}
// Clock time before the fouls-box lesson (19) may be due.
ConfigValueReadOnly<float>& ghosts_time_to_teach() {
    static ConfigValueReadOnly<float> v("tutor_lesson_ghosts/@time_to_teach", 90.0f);
    return v;
}
// Clock time before the clock lesson (18) may be due.
ConfigValueReadOnly<float>& time_time_to_teach() {
    static ConfigValueReadOnly<float> v("tutor_lesson_time/@time_to_teach", 30.0f);
    return v;
}
// Delay after level_ready before the first tip reminder.
ConfigValueReadOnly<float>& tip_time_to_teach() {
    static ConfigValueReadOnly<float> v("tutor_lesson_tip/@time_to_teach", 10.0f);
    return v;
}
// Delay before the tip lesson reminds again after a take, a tip use or a closed tooltip.
ConfigValueReadOnly<float>& tip_remind_interval() {
    static ConfigValueReadOnly<float> v("tutor_lesson_tip/@remind_interval", 180.0f);
    return v;
}
// The error one bad click adds. Together with error_for_foul it gives the bad-clicks threshold: 5
// - 2 = 3 by default.
ConfigValueReadOnly<float>& click_error() {
    static ConfigValueReadOnly<float> v("bad_clicks/@click_error", 2.0f);
    return v;
}
ConfigValueReadOnly<float>& error_for_foul() {
    static ConfigValueReadOnly<float> v("bad_clicks/@error_for_foul", 5.0f);
    return v;
}
// Screen size that the fairy must lie within to be taught.
ConfigValueReadOnly<int>& screen_lx() {
    static ConfigValueReadOnly<int> v("screen/@lx", 800);
    return v;
}
ConfigValueReadOnly<int>& screen_ly() {
    static ConfigValueReadOnly<int> v("screen/@ly", 600);
    return v;
}

// Calls every getter during static initialisation so each config value is built then rather than
// at first use.
const bool lessons_registered = [] {
    remind_interval();
    dyn_obj_time_to_teach();
    ghosts_time_to_teach();
    time_time_to_teach();
    tip_time_to_teach();
    tip_remind_interval();
    click_error();
    error_for_foul();
    screen_lx();
    screen_ly();
    return true;
}();

template <class T>
T* payload(const lg::GameAction& action) {
    // Null when the action carries no data or data of another type, so handlers test the result
    // before using it.
    return dynamic_cast<T*>(action.data.get());
}

// Looks up "menu/tutor/<name>" in the primary skin, for example "menu/tutor/ghost".
std::string tutor_text(const std::string& name) { return larkui::Skin::primary()->text("menu/tutor/" + name); }

// Integer division truncates: a box from 10 to 31 has its centre at 20.
math::Point2<int> centre(const gui::IntBox& box) { return {(box.left + box.right) / 2, (box.top + box.bottom) / 2}; }

// A plain tooltip centred in the box of the tutor's parent control.
TutorTooltipPtr centred_tooltip(Tutor& tutor, const std::string& text) {
    // The tooltip is given the whole parent box, left-top to right-bottom: a parent at (0,0) sized
    // 800x600 gives 0,0,800,600.
    const larkui::Control& parent = tutor.parent_control();
    const larkui::IntPoint p = parent.position();
    const larkui::IntSize d = parent.dimensions();
    return gui::make_tooltip(text, p.x, p.y, p.x + d.width, p.y + d.height);
}

// A pointer tooltip whose clear region is a fixed interface picture at the
// "position" of `node` in the secondary skin; no region when either is
// missing.
TutorTooltipPtr interface_pointer_tooltip(Tutor& tutor, const std::string& text, const math::Point2<int>& target,
                                          const std::string& picture, const std::string& node) {
    ImageRef region;
    larkui::IntPoint at{0, 0};
    // On a mini-game, or when the secondary skin lacks the node's position, the tooltip gets at
    // (0,0) and no region.
    if (gui::GameDesktop* desktop = tutor.desktop()) {
        larkui::Skin* secondary = larkui::Skin::secondary();
        if (secondary && secondary->has_value(node, "position")) {
            const math::Point2<int> p = secondary->position(node);
            at = {p.x, p.y};
            region = desktop->image_cache().skin_image(picture);
        }
    }
    return gui::make_pointer_tooltip(text, target, at, region);
}

// The object's final picture at its drawn position, from its renderer on the
// desktop; empty without one.
ImageRef object_region(gui::GameDesktop& desktop, const lg::MaterialObj* obj, larkui::IntPoint& at) {
    // at is left as the caller set it when the object has no ObjRenderer; the drawer's float
    // position is truncated.
    auto renderer = std::dynamic_pointer_cast<gui::ObjRenderer>(desktop.find_object_renderer(obj));
    if (!renderer) return {};
    const math::Point2f p = renderer->drawer().position();
    at = {int(p.x), int(p.y)};
    return renderer->drawer().final_image();
}

// The centre of the object's shape box, truncated; false when the shape is
// not there or not visible.
bool shape_centre(const lg::MaterialObj& obj, math::Point2<int>& out) {
    const boost::shared_ptr<lg::Shape>& shape = obj.shape();
    // A null or invalid shape leaves out untouched, so callers keep their earlier target.
    if (!shape || !shape->is_valid()) return false;
    math::RectF box;
    shape->bounds(box);
    // For example, a box from 10.5 to 21.5 gives 16.
    out = {int((box.left + box.right) / 2.0f), int((box.top + box.bottom) / 2.0f)};
    return true;
}

}  // namespace

// ------------------------------------------------------------ bad clicks (0)

TutorLesson_BadClicks::TutorLesson_BadClicks() : TutorLesson(0) {}

TutorTooltipList TutorLesson_BadClicks::due_tooltips() {
    lg::Game* game = tutor()->game();
    // Due once the accumulated error is at least error_for_foul - click_error. With the defaults 5
    // and 2, an error of 3 makes it due and 2.9 does not. Without a game, as on a mini-game, it is
    // never due.
    if (!game || error_for_foul().value() - click_error().value() > game->bad_clicks().error()) return {};
    // Marked done before the tooltip is built, so the lesson is taught once even if the tooltip is
    // never closed.
    mark_done();
    return make_tooltips();
}

TutorTooltipList TutorLesson_BadClicks::make_tooltips() {
    TutorTooltipPtr tooltip = centred_tooltip(*tutor(), tutor_text("bad_clicks"));
    tooltip->pause_with_tutor(*tutor());
    return {tooltip};
}

bool TutorLesson_BadClicks::may_count_bad_click() {
    // Once the lesson is done, every click counts.
    if (!not_done()) return true;
    lg::Game* game = tutor()->game();
    // The same test as due_tooltips, inverted. With the defaults, a click counts while the error
    // is below 3, so error + 2 stays under 5. From 3 on, the click is withheld until the lesson
    // has been taught.
    return !game || error_for_foul().value() - click_error().value() > game->bad_clicks().error();
}

// ------------------------------------------------------------ task list (1-5)

TutorLesson_TasksList::TutorLesson_TasksList(int id) : TutorLesson(id) {}

void TutorLesson_TasksList::on_attached() {
    // A take ends the lesson only while the level plays in this lesson's mode, so each task-list
    // lesson waits for a take in its own mode.
    listen(lg::GameActionType::taken, [this](const lg::GameAction&) {
        lg::Game* game = tutor()->game();
        if (!game || game->level_marking().play_params().play_mode() != mode()) return;
        close_tooltips();
        mark_done();
    });
}

TutorTooltipList TutorLesson_TasksList::due_tooltips() {
    gui::GameDesktop* desktop = tutor()->desktop();
    // next_ starts at 0, so the first reminder needs only the other tests; later ones wait for the
    // remind interval.
    if (!desktop || now() < next_) return {};
    if (desktop->game().level_marking().play_params().play_mode() != mode()) return {};
    gui::Interface& interface = desktop->interface();
    // The first task element must exist and be fully opaque (alpha 255); while it fades in, the
    // lesson waits.
    if (interface.task_element_count() < 1 || interface.task_element_alpha(0) != 255) return {};
    if (has_shown_tooltip()) return {};
    return make_tooltips();
}

std::string TutorLesson_TasksList::text() {
    static const char* const names[] = {"search_by_title", "search_pairs", "search_differences", "search_by_image",
                                        "search_by_keys"};
    // Expects ids 1 to 5, which give a mode of 0 to 4 to index the five names.
    return tutor_text(names[mode()]);
}

std::shared_ptr<math::Point2<int>> TutorLesson_TasksList::target() {
    return std::make_shared<math::Point2<int>>(centre(tutor()->desktop()->interface().tasks_list_box()));
}

TutorTooltipList TutorLesson_TasksList::make_tooltips() {
    TutorTooltipPtr tooltip =
        interface_pointer_tooltip(*tutor(), text(), *target(), "data\\Gui\\Images\\tasks_list_region_without_dark",
                                  "menu/game/interface/tasks_list/region_without_dark");
    // Closing without a take postpones the next reminder: closed at clock 40 with the default 3,
    // the next may come at 43.
    tooltip->set_on_close([this] { next_ = now() + remind_interval().value(); });
    return {tooltip};
}

// ------------------------------------------------------------ ghost (10)

TutorLesson_Ghost::TutorLesson_Ghost() : TutorLesson(10) {}

void TutorLesson_Ghost::on_attached() {
    // The flag is never reset; once the lesson is done, take_tooltips gives nothing, so it teaches
    // once.
    listen(lg::GameActionType::ghost, [this](const lg::GameAction&) { ghost_came_ = true; });
}

TutorTooltipList TutorLesson_Ghost::due_tooltips() {
    // is_ready is overridden to true, so this teaches as soon as a ghost has come, without the
    // interval, ghost and window checks of the base.
    if (!ghost_came_) return {};
    mark_done();
    return make_tooltips();
}

TutorTooltipList TutorLesson_Ghost::make_tooltips() { return {centred_tooltip(*tutor(), tutor_text("ghost"))}; }

// ------------------------------------------------------------ ghosts (19)

TutorLesson_Ghosts::TutorLesson_Ghosts() : TutorLesson(19) {}

TutorTooltipList TutorLesson_Ghosts::due_tooltips() {
    // Due on a level only, from clock 90 by default, while no earlier tooltip of it is still
    // visible.
    if (!tutor()->desktop() || now() < ghosts_time_to_teach().value() || has_shown_tooltip()) return {};
    return make_tooltips();
}

std::string TutorLesson_Ghosts::text() { return tutor_text("ghosts"); }

std::shared_ptr<math::Point2<int>> TutorLesson_Ghosts::target() {
    return std::make_shared<math::Point2<int>>(centre(tutor()->desktop()->interface().fouls_box()));
}

TutorTooltipList TutorLesson_Ghosts::make_tooltips() {
    TutorTooltipPtr tooltip =
        interface_pointer_tooltip(*tutor(), text(), *target(), "data\\Gui\\Images\\ghosts_region_without_dark",
                                  "menu/game/interface/ghosts/region_without_dark");
    // Marked done only when the player closes the tooltip, not when it is given out.
    tooltip->set_on_close([this] { mark_done(); });
    return {tooltip};
}

// ------------------------------------------------------------ tip (11)

TutorLesson_Tip::TutorLesson_Tip() : TutorLesson(11) {}

void TutorLesson_Tip::on_attached() {
    // Each level start sets the first reminder tip_time_to_teach after it: a level ready at 5
    // gives 15 by default.
    listen(lg::GameActionType::level_ready, [this](const lg::GameAction&) { next_ = now() + tip_time_to_teach().value(); });
    // A take pushes the reminder away by tip_remind_interval, 180 by default, so it comes only
    // after that long without a take.
    listen(lg::GameActionType::taken, [this](const lg::GameAction&) { next_ = now() + tip_remind_interval().value(); });
    listen(lg::GameActionType::tip_used, [this](const lg::GameAction&) {
        // Using the tip closes a reminder still up and postpones the next one; the lesson is never
        // marked done, so it keeps reminding.
        close_tooltips();
        next_ = now() + tip_remind_interval().value();
    });
}

TutorTooltipList TutorLesson_Tip::due_tooltips() {
    if (!tutor()->desktop() || now() < next_ || has_shown_tooltip()) return {};
    return make_tooltips();
}

std::string TutorLesson_Tip::text() { return tutor_text("tip"); }

std::shared_ptr<math::Point2<int>> TutorLesson_Tip::target() {
    return std::make_shared<math::Point2<int>>(centre(tutor()->desktop()->interface().tip_button_box()));
}

TutorTooltipList TutorLesson_Tip::make_tooltips() {
    larkui::Control& button = tutor()->desktop()->interface().tip_button();
    ImageRef region;
    // The region is the button's picture for its current state when the button is an
    // ImageTextPushButton that has one; otherwise the tooltip gets no region.
    if (auto* pushed = dynamic_cast<larkui::ImageTextPushButton*>(&button))
        if (Lark::Image* image = pushed->state_image(pushed->state()))
            region = ImageRef(image, [](Lark::Image*) {});  // the skin's picture, not owned
    // Points at the centre of the tip button box and places the region at the button's position.
    TutorTooltipPtr tooltip = gui::make_pointer_tooltip(text(), *target(), button.position(), region);
    tooltip->set_on_close([this] { next_ = now() + tip_remind_interval().value(); });
    return {tooltip};
}

// ------------------------------------------------------------ dynamic object (12)

TutorLesson_DynObj::TutorLesson_DynObj() : TutorLesson(12) {}

void TutorLesson_DynObj::on_attached() {
    listen(lg::GameActionType::level_ready, [this](const lg::GameAction&) {
        lg::Game* game = tutor()->game();
        if (!game) return;
        // Walks the dynamic objects from index 0 to the first missing or inactive one, keeping the
        // last active one before it. With 0 and 1 active and 2 inactive, object_ is 1. With 0
        // inactive, object_ keeps its earlier value.
        for (int n = 0;; ++n) {
            const lg::DynamicObjPtr obj = game->nth_dyn_obj(n).lock();
            if (!obj || !obj->active()) break;
            object_ = obj;
        }
    });
    listen(lg::GameActionType::dyn_obj_activated, [this](const lg::GameAction& action) {
        // An activated object replaces the target; actions without a DynObj payload are ignored.
        if (auto* data = payload<lg::GameActionData_DynObj>(action)) object_ = data->object;
    });
    listen(lg::GameActionType::dyn_obj_switched, [this](const lg::GameAction&) {
        // Switching a dynamic object ends the lesson.
        close_tooltips();
        mark_done();
    });
}

TutorTooltipList TutorLesson_DynObj::due_tooltips() {
    // Due from clock 15 by default, while the object is alive, active and has a valid shape;
    // shape_centre also refreshes target_ for make_tooltips.
    if (!tutor()->desktop() || now() < dyn_obj_time_to_teach().value()) return {};
    const lg::DynamicObjPtr obj = object_.lock();
    if (!obj || !obj->active() || !shape_centre(*obj, target_)) return {};
    if (now() < next_ || has_shown_tooltip()) return {};
    return make_tooltips();
}

TutorTooltipList TutorLesson_DynObj::make_tooltips() {
    gui::GameDesktop& desktop = *tutor()->desktop();
    larkui::IntPoint at{0, 0};
    // The region and at come from the object's renderer; without one, the tooltip has no region
    // and at stays (0,0).
    const ImageRef region = object_region(desktop, object_.lock().get(), at);
    TutorTooltipPtr tooltip = gui::make_lit_pointer_tooltip(tutor_text("dyn_obj"), desktop, target_, at, region);
    tooltip->set_on_close([this] { next_ = now() + remind_interval().value(); });
    return {tooltip};
}

// ------------------------------------------------------------ compound object (13)

TutorLesson_CompoundObj::TutorLesson_CompoundObj() : TutorLesson(13) {}

void TutorLesson_CompoundObj::on_attached() {
    listen(lg::GameActionType::level_ready, [this](const lg::GameAction&) {
        lg::Game* game = tutor()->game();
        if (!game) return;
        // Cleared at each level start so nothing from a previous level is kept.
        compound_.reset();
        parts_.clear();
        const lg::CompoundObj* compound = nullptr;
        for (const lg::ObjPtr& obj : game->objects()) {
            // Only the first compound object of the level is used.
            if (auto c = boost::dynamic_pointer_cast<lg::CompoundObj>(obj)) {
                compound_ = c;
                compound = c.get();
                break;
            }
        }
        if (!compound) return;
        for (const lg::ObjPtr& obj : game->objects()) {
            auto material = boost::dynamic_pointer_cast<lg::MaterialObj>(obj);
            if (!material) continue;
            // A material is kept once if its name matches any part's item_obj_name; several
            // materials may match the same part.
            for (const lg::CompoundObj::Part& part : compound->parts())
                if (material->name() == part.item_obj_name) {
                    parts_.push_back(material);
                    break;
                }
        }
    });
}

// Not reached through take_tooltips, since this lesson's due_tooltips returns nothing.
TutorTooltipList TutorLesson_CompoundObj::make_tooltips() { throw std::runtime_error("NOT IMPLEMENTED"); }

// ------------------------------------------------------------ light-source pieces (14-16)

TutorLesson_Obj::TutorLesson_Obj(int id) : TutorLesson(id) {}

void TutorLesson_Obj::on_attached() {
    listen(lg::GameActionType::level_ready, [this](const lg::GameAction&) {
        lg::Game* game = tutor()->game();
        if (!game || !game->objs_data_manager()) return;
        const lg::LightSourceNames& names = lg::LightSourceNames::get(*game->objs_data_manager());
        // Picks the object name and the text key by id: 14 takes the compound, 15 the light part,
        // and any other id the key object.
        switch (id()) {
        case 14:
            name_ = names.compound_name;
            text_ = "candlestick";
            break;
        case 15:
            name_ = names.light_part_name;
            text_ = "candle";
            break;
        default:
            name_ = names.key_obj_name;
            text_ = "match";
            break;
        }
        // The first visible material with that name becomes the target; if none exists, object_
        // stays empty and the lesson is not due.
        object_.reset();
        for (const lg::ObjPtr& obj : game->objects()) {
            auto material = boost::dynamic_pointer_cast<lg::MaterialObj>(obj);
            if (material && material->name() == name_ && material->presentation().visible) {
                object_ = material;
                break;
            }
        }
    });
    listen(lg::GameActionType::taken, [this](const lg::GameAction& action) {
        // Taking the object ends the lesson; on_object_done checks the name.
        if (auto* data = payload<lg::GameActionTakeObj>(action))
            if (data->object) on_object_done(data->object->name());
    });
    listen(lg::GameActionType::light_source_changed, [this](const lg::GameAction& action) {
        // A light-source change on the object also ends the lesson; an expired object is ignored.
        if (auto* data = payload<lg::GameActionLightSourceChange>(action))
            if (auto obj = data->object.lock()) on_object_done(obj->name());
    });
    listen(lg::GameActionType::compound_obj_changed, [this](const lg::GameAction& action) {
        auto* data = payload<lg::GameActionCompoundObjChanged>(action);
        // A change of the compound with this name closes the tooltips without marking the lesson
        // done. The flag keeps the close callback from postponing next_, so the reminder may come
        // back at the next due check.
        if (!data || !data->object || data->object->name() != name_ || name_.empty()) return;
        closing_for_compound_ = true;
        close_tooltips();
        closing_for_compound_ = false;
    });
}

void TutorLesson_Obj::on_object_done(const std::string& name) {
    // Before any level_ready, name_ is empty and every name is ignored.
    if (name_.empty() || name != name_) return;
    close_tooltips();
    mark_done();
}

TutorTooltipList TutorLesson_Obj::due_tooltips() {
    lg::Game* game = tutor()->game();
    if (!game || !tutor()->desktop()) return {};
    const lg::MaterialObjPtr obj = object_.lock();
    if (!obj || !shape_centre(*obj, target_) || now() < next_ || has_shown_tooltip()) return {};
    // The candlestick lesson picks its text from the object's state. The plain compound while the
    // candle is held gives "candlestick". The light part while the match is held gives
    // "candlestick_with_candle". Any other state is not due. Ids 15 and 16 keep the text set at
    // level start.
    if (id() == 14) {
        if (!game->objs_data_manager()) return {};
        const lg::LightSourceNames& names = lg::LightSourceNames::get(*game->objs_data_manager());
        const std::string presentation = obj->presentation_name();
        if (presentation == names.compound_presentation && game->inventory().has_item(names.light_part_name))
            text_ = "candlestick";
        else if (presentation == names.light_part_presentation && game->inventory().has_item(names.key_obj_name))
            text_ = "candlestick_with_candle";
        else
            return {};
    }
    return make_tooltips();
}

TutorTooltipList TutorLesson_Obj::make_tooltips() {
    gui::GameDesktop& desktop = *tutor()->desktop();
    larkui::IntPoint at{0, 0};
    const ImageRef region = object_region(desktop, object_.lock().get(), at);
    TutorTooltipPtr tooltip = gui::make_lit_pointer_tooltip(tutor_text(text_), desktop, target_, at, region);
    tooltip->set_on_close([this] {
        // Skips postponing when the close came from a compound change.
        if (!closing_for_compound_) next_ = now() + remind_interval().value();
    });
    return {tooltip};
}

// ------------------------------------------------------------ lighting object (17)

TutorLesson_LightingObj::TutorLesson_LightingObj() : TutorLesson(17) {}

void TutorLesson_LightingObj::on_attached() {
    listen(lg::GameActionType::level_ready, [this](const lg::GameAction&) {
        lg::Game* game = tutor()->game();
        if (!game || !game->objs_data_manager()) return;
        // Skips the compound light source and takes the first material that is a light source with
        // an empty turn_on_obj_key.
        const std::string& skip = lg::LightSourceNames::get(*game->objs_data_manager()).compound_name;
        object_.reset();
        for (const lg::ObjPtr& obj : game->objects()) {
            auto material = boost::dynamic_pointer_cast<lg::MaterialObj>(obj);
            if (!material || material->name() == skip) continue;
            const auto data = material->presentation_data();
            if (data && data->light_source && data->light_source->turn_on_obj_key.empty()) {
                object_ = material;
                break;
            }
        }
    });
}

TutorTooltipList TutorLesson_LightingObj::make_tooltips() { throw std::runtime_error("NOT IMPLEMENTED"); }

// ------------------------------------------------------------ time (18)

TutorLesson_Time::TutorLesson_Time() : TutorLesson(18) {}

TutorTooltipList TutorLesson_Time::due_tooltips() {
    // Like the fouls-box lesson: due from clock 30 by default and marked done when its tooltip is
    // closed.
    if (!tutor()->desktop() || now() < time_time_to_teach().value() || has_shown_tooltip()) return {};
    return make_tooltips();
}

std::string TutorLesson_Time::text() { return tutor_text("time"); }

std::shared_ptr<math::Point2<int>> TutorLesson_Time::target() {
    return std::make_shared<math::Point2<int>>(centre(tutor()->desktop()->interface().clock_box()));
}

TutorTooltipList TutorLesson_Time::make_tooltips() {
    TutorTooltipPtr tooltip =
        interface_pointer_tooltip(*tutor(), text(), *target(), "data\\Gui\\Images\\game_time_region_without_dark",
                                  "menu/game/interface/time/region_without_dark");
    tooltip->set_on_close([this] { mark_done(); });
    return {tooltip};
}

// ------------------------------------------------------------ fairy (20)

TutorLesson_Fairy::TutorLesson_Fairy() : TutorLesson(20) {}

void TutorLesson_Fairy::on_attached() {
    listen(lg::GameActionType::fairy, [this](const lg::GameAction& action) {
        if (auto* data = payload<gui::GameActionData_Fairy>(action)) fairy_ = data->fairy;
    });
}

TutorTooltipList TutorLesson_Fairy::due_tooltips() {
    // Gives nothing until a fairy action has supplied a renderer that is still alive.
    const std::shared_ptr<gui::FairyRenderer> fairy = fairy_.lock();
    if (!fairy) return {};
    const math::Point2f p = fairy->position();
    const math::Point2<int> size = fairy->image_size();
    // The position is the picture's centre, and the whole picture must fit on the screen. With a
    // width of 800 and a 100-wide fairy, x = 60 gives left 10 and right 110, so it is due; x = 40
    // gives left -10, so it is not. A right edge of exactly 800 is also refused.
    const float left = p.x - float(size.x) / 2.0f, top = p.y - float(size.y) / 2.0f;
    if (left < 0.0f || top < 0.0f || left + float(size.x) >= float(screen_lx().value()) ||
        top + float(size.y) >= float(screen_ly().value()))
        return {};
    // is_ready is true here too, so only the fairy's position decides; the lesson is done as soon
    // as it is taught.
    mark_done();
    return make_tooltips();
}

TutorTooltipList TutorLesson_Fairy::make_tooltips() {
    const std::string text = tutor_text("fairy");
    const std::shared_ptr<gui::FairyRenderer> fairy = fairy_.lock();
    // If the fairy went away between due_tooltips and here, a centred tooltip is shown instead.
    if (!fairy) return {centred_tooltip(*tutor(), text)};
    const math::Point2f p = fairy->position();
    const boost::shared_ptr<Lark::MemoryImage> picture = fairy->current_picture();
    larkui::IntPoint at{int(p.x), int(p.y)};
    // The region is the current picture, with its top-left at the centre minus half its size;
    // without a picture, at stays at the centre.
    if (picture) at = {int(p.x) - picture->get_width() / 2, int(p.y) - picture->get_height() / 2};
    return {gui::make_pointer_tooltip(text, {int(p.x), int(p.y)}, at, picture)};
}

// ------------------------------------------------------------ mini-games (6-9)

namespace {
// The type of the mini-game whose lesson has the id.
std::string mini_game_name(int id) {
    // The type of the first table entry with that lesson id; empty when none matches.
    for (const gui::MiniGameKind& kind : gui::mini_game_kinds())
        if (kind.lesson_id == id) return kind.type;
    return std::string();
}
}  // namespace

TutorLesson_MiniGame::TutorLesson_MiniGame(int id) : TutorLesson(id), name_(mini_game_name(id)) {}

void TutorLesson_MiniGame::on_attached() {
    auto end = [this](const lg::GameAction&) {
        // Completion or an ending action counts only for the lesson of the mini-game being played.
        if (tutor()->mini_game_type() != name_) return;
        close_tooltips();
        mark_done();
    };
    auto postpone = [this](const lg::GameAction&) { next_ = now() + remind_interval().value(); };
    listen(lg::GameActionType::mini_game_complete, end);
    // Every lesson registers for every kind's action code, so a postponing action moves next_ for
    // all mini-game lessons; only the one whose name matches the played type can be due anyway.
    for (const gui::MiniGameKind& kind : gui::mini_game_kinds())
        if (kind.action_ends_lesson)
            listen(kind.action_code, end);
        else
            listen(kind.action_code, postpone);
}

TutorTooltipList TutorLesson_MiniGame::due_tooltips() {
    // Due while its own mini-game is played, once the remind delay is over and no tooltip of it is
    // still visible.
    if (tutor()->mini_game_type() != name_ || now() < next_ || has_shown_tooltip()) return {};
    return make_tooltips();
}

TutorTooltipList TutorLesson_MiniGame::make_tooltips() {
    TutorTooltipPtr tooltip = centred_tooltip(*tutor(), tutor_text(name_));
    tooltip->set_on_close([this] { next_ = now() + remind_interval().value(); });
    return {tooltip};
}

}  // namespace tovre::varnok
