// The editor panel: its controls, the property fields that follow the
// selected place, the lists, entering and leaving the editor mode, saving,
// re-reading the object data, switching levels and the overlay's texts and
// colour lines. The tools are in editor_tools.cpp, masks and the drawing
// order in editor_masks.cpp.
#include "gui/editor/editor_interface.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Core/campaign.h"
#include "Core/core_config.h"
#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/app/screen_system.h"
#include "gui/editor/moveable_point.h"
#include "gui/editor/slidebar_with_edit.h"
#include "gui/play/game_desktop.h"
#include "gui/play/place_renderer.h"
#include "larkui/buttons.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/widget_wrappers.h"
#include "logic/data/objs_data_reader.h"
#include "logic/game.h"
#include "logic/objs_data.h"
#include "platform/message_box.h"
#include "tovre/file.h"
#include "tovre/log.h"

namespace tovre::varnok::gui {

namespace lg = logic;
using math::Point2f;

namespace {

// Root node of the panel; every control's skin path is this plus its short name, e.g. "/save"
// gives "menu/editor-interface/save".
const char* const kNode = "menu/editor-interface";
// First line of the object and shadow lists; chosen_name turns it into an empty name.
const char* const kEmptyLine = "<empty>";

// Screen width from the config, 800 when it is not set; show_right aligns the panel to it.
larkui::ConfigValueReadOnly<int> g_screen_lx("screen/@lx", 800);

// The channel show_error logs to before it opens its message box.
const LogChannel& editor_log() {
    static LogChannel channel("Varnok.Editor", log_error);
    return channel;
}

std::string path_of(const std::string& name) { return std::string(kNode) + name; }

// Truncates toward zero: -3.7 gives "-3". NaN, infinities and anything outside the 32-bit range,
// such as 3e10, give "0".
std::string int_text(float v) {
    if (!std::isfinite(v)) return "0";
    const double t = std::trunc(double(v));
    if (t > 2147483647.0 || t < -2147483648.0) return "0";
    return std::to_string(static_cast<long long>(t));
}

// A slider pair: skin name, range and the value it starts at.
struct SliderSpec {
    const char* name;
    float min, max, initial;
};

// The angle sliders cover one full turn either way.
constexpr float kTwoPi = 6.2831855f;

// "/brush_size" is not a property of a place, so on_slider_changed leaves it out. select_place
// resets all the others to 0, except the two scales, which go to 1.
const SliderSpec kSliders[] = {
    {"/brightness", -1.0f, 1.0f, 0.0f},      {"/contrast", -1.0f, 1.0f, 0.0f},
    {"/saturation", -1.0f, 1.0f, 0.0f},      {"/colors_shift", -1.0f, 1.0f, 0.0f},
    {"/alpha", -1.0f, 1.0f, 0.0f},           {"/angle", -kTwoPi, kTwoPi, 0.0f},
    {"/scale", 0.0f, 2.0f, 1.0f},            {"/shadow_alpha", -1.0f, 1.0f, 0.0f},
    {"/shadow_angle", -kTwoPi, kTwoPi, 0.0f}, {"/shadow_scale", 0.0f, 2.0f, 1.0f},
    {"/brush_size", 1.0f, 40.0f, 5.0f},
};

// The handlers look these names up with operator[], so any name they use must be listed here.
const char* const kEdits[] = {"/coord_x", "/coord_y", "/level", "/key-curr", "/parent-id", "/lighting_image"};
const char* const kLists[] = {"/keys-list", "/groups-list", "/group-list", "/shadows", "/levels"};
const char* const kChecks[] = {"/visible", "/colouring", "/obj_light_on", "/reflection_hor", "/reflection_ver"};
const char* const kButtons[] = {"/obj_up",   "/obj_down",  "/add-key",     "/del-key",     "/delete",
                                "/save",     "/plane_inc", "/plane_dec",   "/reread-objs"};

}  // namespace

// Owns every control of the panel, each map keyed by the control's short name.
struct EditorInterface::Controls {
    std::map<std::string, std::unique_ptr<larkui::EditBox>> edits;
    std::map<std::string, std::unique_ptr<larkui::ListBox>> lists;
    std::map<std::string, std::unique_ptr<larkui::ImageCheckButton>> checks;
    std::map<std::string, std::unique_ptr<larkui::ImageTextPushButton>> buttons;
    std::map<std::string, std::unique_ptr<SlidebarWithEdit>> sliders;
};

// Builds every control, binds its handler, then shows the neutral state and hides the whole panel
// until a show call.
EditorInterface::EditorInterface(GameDesktop& desktop)
    : larkui::Control(&desktop, kNode), desktop_(desktop), selected_(document_.places().end()),
      controls_(std::make_unique<Controls>()) {
    // Edits, lists and slider pairs hang on the panel widget, while check and push buttons take
    // this control as their parent.
    Lark::WidgetContainer* panel = widget();
    for (const char* name : kEdits)
        controls_->edits[name] = std::make_unique<larkui::EditBox>(panel, path_of(name));
    for (const char* name : kButtons)
        controls_->buttons[name] = std::make_unique<larkui::ImageTextPushButton>(this, path_of(name));
    for (const char* name : kLists)
        controls_->lists[name] = std::make_unique<larkui::ListBox>(panel, path_of(name));
    for (const char* name : kChecks)
        controls_->checks[name] = std::make_unique<larkui::ImageCheckButton>(this, path_of(name));
    for (const SliderSpec& s : kSliders) {
        auto pair = std::make_unique<SlidebarWithEdit>(panel, path_of(s.name));
        pair->set_range(s.min, s.max);
        pair->set_value(s.initial);
        controls_->sliders[s.name] = std::move(pair);
    }
    // Binding comes before the first set_check, so that toggle reaches on_check_toggled.
    bind_controls();
    // Checking "/visible" runs its handler: the history starts with the
    // empty list.
    set_check("/visible", true);
    show_controls(false);
    hide();
}

// The grabbed handle goes first and the renderers are detached before the controls are destroyed.
EditorInterface::~EditorInterface() {
    grabbed_.reset();
    remove_place_renderers();
    controls_.reset();
}

void EditorInterface::bind_controls() {
    Controls& c = *controls_;
    c.edits["/coord_x"]->set_on_change([this] { on_coords_changed(); });
    c.edits["/coord_y"]->set_on_change([this] { on_coords_changed(); });
    c.edits["/lighting_image"]->set_on_change([this] { on_lighting_image_changed(); });
    c.buttons["/obj_up"]->set_on_click([this] { raise_place(); });
    c.buttons["/obj_down"]->set_on_click([this] { lower_place(); });
    c.buttons["/add-key"]->set_on_click([this] { add_key(); });
    c.buttons["/del-key"]->set_on_click([this] { del_key(); });
    c.buttons["/delete"]->set_on_click([this] { delete_place(); });
    c.buttons["/save"]->set_on_click([this] { save(); });
    c.buttons["/plane_inc"]->set_on_click([this] { next_plane(); });
    c.buttons["/plane_dec"]->set_on_click([this] { previous_plane(); });
    c.buttons["/reread-objs"]->set_on_click([this] { reread_objs(); });
    c.lists["/groups-list"]->set_on_select([this](int) { on_group_chosen(); });
    c.lists["/group-list"]->set_on_select([this](int) { on_object_chosen(); });
    c.lists["/shadows"]->set_on_select([this](int) { on_shadow_chosen(); });
    c.lists["/levels"]->set_on_select([this](int) { on_level_chosen(); });
    // Each check and slider captures its own name by value, so one shared handler knows which
    // control changed.
    for (const char* name : kChecks) {
        const std::string n = name;
        c.checks[n]->set_on_toggle([this, n](bool checked) { on_check_toggled(n, checked); });
    }
    for (const SliderSpec& s : kSliders) {
        const std::string n = s.name;
        c.sliders[n]->set_on_change([this, n] { on_slider_changed(n); });
    }
}

// ---------------------------------------------------------------------------
// Control access

namespace {
// Gives null for a name that is not present, whereas the handlers' operator[] would insert one.
template <class T>
T* find_control(const std::map<std::string, std::unique_ptr<T>>& controls, const std::string& name) {
    const auto it = controls.find(name);
    return it == controls.end() ? nullptr : it->second.get();
}
}  // namespace

// The public accessors give null for a name that is not on the panel.
larkui::EditBox* EditorInterface::edit_box(const std::string& name) const { return find_control(controls_->edits, name); }
larkui::ListBox* EditorInterface::list_box(const std::string& name) const { return find_control(controls_->lists, name); }
larkui::ImageCheckButton* EditorInterface::check_button(const std::string& name) const {
    return find_control(controls_->checks, name);
}
larkui::ImageTextPushButton* EditorInterface::push_button(const std::string& name) const {
    return find_control(controls_->buttons, name);
}
SlidebarWithEdit* EditorInterface::slider(const std::string& name) const {
    return find_control(controls_->sliders, name);
}

// Unknown list name: nothing happens.
void EditorInterface::choose_in_list(const std::string& name, int line) {
    if (larkui::ListBox* list = list_box(name)) list->select_line(line);
}

void EditorInterface::toggle(const std::string& name, bool checked) { set_check(name, checked); }

// Sets the text, then calls the coordinate or lighting handler itself; other edits only get the
// text.
void EditorInterface::type_text(const std::string& name, const std::string& text) {
    larkui::EditBox* box = edit_box(name);
    if (!box) return;
    box->set_text(text);
    if (name == "/coord_x" || name == "/coord_y") on_coords_changed();
    if (name == "/lighting_image") on_lighting_image_changed();
}

// An unknown name does nothing. Checking runs the toggle handler, as the constructor relies on.
void EditorInterface::set_check(const std::string& name, bool checked) {
    if (larkui::ImageCheckButton* b = check_button(name)) b->set_checked(checked);
}

// Any edit, any list, or either half of a slider pair counts; check and push buttons never do.
bool EditorInterface::child_has_focus() const {
    for (const auto& [name, e] : controls_->edits)
        if (e->has_focus) return true;
    for (const auto& [name, l] : controls_->lists)
        if (l->has_focus) return true;
    for (const auto& [name, s] : controls_->sliders)
        if (s->edit().has_focus || s->slider().has_focus) return true;
    return false;
}

// Shows or hides all five kinds of control together; the panel's own visibility is separate.
void EditorInterface::show_controls(bool shown) {
    for (auto& [name, e] : controls_->edits) e->set_shown(shown);
    for (auto& [name, l] : controls_->lists) l->set_shown(shown);
    for (auto& [name, b] : controls_->checks) b->set_shown(shown);
    for (auto& [name, b] : controls_->buttons) b->set_shown(shown);
    for (auto& [name, s] : controls_->sliders) s->set_shown(shown);
}

// ---------------------------------------------------------------------------
// Place helpers

lg::ObjPresentation* EditorInterface::current_presentation(const lg::Place& place) {
    // Null when the place has no presentation for the game's present state. The const_cast lets
    // the handlers write to it.
    return const_cast<lg::ObjPresentation*>(place.current_presentation(desktop_.game()));
}

// A negative plane index never matches; the cast to unsigned happens only after that check.
bool EditorInterface::on_current_plane(const lg::Place& place) {
    const lg::ObjPresentation* p = current_presentation(place);
    return p && p->plane_index >= 0 && static_cast<unsigned>(p->plane_index) == current_plane_;
}

// A place without a presentation reports the origin.
Point2f EditorInterface::screen_position(const lg::Place& place) {
    const lg::ObjPresentation* p = current_presentation(place);
    if (!p) return {0.0f, 0.0f};
    return presentation_screen_position(desktop_.game(), *p);
}

// Screen to window, then window to plane. A step is skipped when the window or the plane does not
// exist, so the point comes back partly or not at all converted.
Point2f EditorInterface::plane_point_of_screen(const Point2f& screen, int window, int plane) {
    lg::Game& game = desktop_.game();
    Point2f q = screen;
    if (game.has_window(window)) q = game.window(window).to_window(q);
    if (const lg::Plane* pl = game.plane(plane)) q = pl->to_plane(q);
    return q;
}

// Each missing piece (catalogue, object data, image name, presentation data, image, positive size)
// returns the empty info, which tests false. The frame height is the image height over num_rows,
// with rows of 0 or less taken as 1. The pivot is the junction point over the frame size: a
// 200×300 image with 3 rows and junction (50, 25) has a 200×100 frame and pivot (0.25, 0.25).
EditorInterface::ImageInfo EditorInterface::object_image_info(const std::string& object_name) {
    ImageInfo info;
    const auto& catalogue = desktop_.game().objs_data_manager();
    if (!catalogue) return info;
    const auto data = catalogue->find_obj_data(object_name);
    // Dynamic-object data has one picture per state and none of its own.
    if (!data) return info;
    const std::string& name = object_data_image_name(*data);
    if (name.empty()) return info;
    const auto pd = catalogue->find_presentation(name);
    if (!pd) return info;
    const auto image = desktop_.image_cache().object_image(name);
    if (!image || image->get_width() <= 0 || image->get_height() <= 0) return info;
    const float w = float(image->get_width());
    const float h = float(image->get_height()) / float(pd->num_rows > 0 ? pd->num_rows : 1);
    info.image = image;
    info.pivot = {pd->junction_point.x / w, pd->junction_point.y / h};
    return info;
}

// ---------------------------------------------------------------------------
// Selection and lists

void EditorInterface::select_place(PlaceIt place) {
    // With no place, the controls go to neutral values; the checks' handlers still run but change
    // nothing without a selection.
    selected_ = place;
    Controls& c = *controls_;
    if (place == places().end()) {
        set_check("/visible", true);
        for (const char* n : {"/obj_light_on", "/reflection_hor", "/reflection_ver", "/colouring"}) set_check(n, false);
        for (const char* n : {"/brightness", "/contrast", "/saturation", "/colors_shift", "/alpha", "/angle",
                              "/shadow_alpha", "/shadow_angle"})
            c.sliders[n]->set_value(0.0f);
        c.sliders["/scale"]->set_value(1.0f);
        c.sliders["/shadow_scale"]->set_value(1.0f);
        c.edits["/lighting_image"]->set_text("");
        return;
    }
    lg::Place& pl = *place;
    c.edits["/parent-id"]->set_text(pl.bound_obj_id);
    lg::ObjPresentation* p = current_presentation(pl);
    if (p) set_check("/visible", p->visible);
    set_check("/obj_light_on", pl.light_on);
    // A handler above may have replaced the list's content through nothing
    // but the same values; the place stays the selected one.
    if (p) {
        set_check("/reflection_hor", p->drawing_params.reflection_hor);
        set_check("/reflection_ver", p->drawing_params.reflection_ver);
    }
    select_object_in_lists(pl.fixed_obj_name);
    larkui::ListBox& shadows = *c.lists["/shadows"];
    int shadow_line = -1;
    // The last matching line wins; with no match the index stays -1 and no shadow is selected.
    for (int i = 0; i < shadows.line_count(); ++i)
        if (shadows.line(i) == pl.shadow_name) shadow_line = i;
    shadows.set_selected_index(shadow_line);
    larkui::ListBox& keys = *c.lists["/keys-list"];
    // The keys list is rebuilt from the place, with no line selected and the key edit cleared.
    keys.clear();
    for (const std::string& k : pl.keys.keys()) keys.add_line(k);
    keys.set_selected_index(-1);
    c.edits["/key-curr"]->set_text("");
    // Without a presentation, the coordinate, level, slider and lighting controls keep the values
    // they had before.
    if (!p) return;
    c.edits["/coord_x"]->set_text(int_text(p->position.x));
    c.edits["/coord_y"]->set_text(int_text(p->position.y));
    c.edits["/level"]->set_text(std::to_string(p->level));
    const lg::ObjDrawingParams& d = p->drawing_params;
    c.sliders["/brightness"]->set_value(d.brightness);
    c.sliders["/contrast"]->set_value(d.contrast);
    c.sliders["/saturation"]->set_value(d.saturation);
    c.sliders["/colors_shift"]->set_value(d.colors_shift);
    c.sliders["/alpha"]->set_value(d.alpha);
    c.sliders["/angle"]->set_value(d.angle);
    c.sliders["/scale"]->set_value(d.scale);
    // filling_ is set only around the colouring check, so on_check_toggled leaves the place's
    // colour alone.
    filling_ = true;
    set_check("/colouring", d.colouring);
    filling_ = false;
    const lg::ObjDrawingParams& s = p->shadow_drawing_params;
    c.sliders["/shadow_alpha"]->set_value(s.alpha);
    c.sliders["/shadow_angle"]->set_value(s.angle);
    c.sliders["/shadow_scale"]->set_value(s.scale);
    c.edits["/lighting_image"]->set_text(p->image_name());
}

// Reloads the selected place into the controls; without a selection nothing happens.
void EditorInterface::refresh_selection() {
    if (has_selection()) select_place(selected_);
}

// Both selections are cleared first, so an unknown name leaves nothing selected.
void EditorInterface::select_object_in_lists(const std::string& object_name) {
    larkui::ListBox& groups = *controls_->lists["/groups-list"];
    larkui::ListBox& objects = *controls_->lists["/group-list"];
    groups.set_selected_index(-1);
    objects.set_selected_index(-1);
    const auto& catalogue = desktop_.game().objs_data_manager();
    const auto data = catalogue ? catalogue->find_obj_data(object_name) : nullptr;
    if (!data) return;
    for (int i = 0; i < groups.line_count(); ++i)
        if (groups.line(i) == data->group) groups.set_selected_index(i);
    // Must follow the group selection, because fill_group_list reads the selected group.
    fill_group_list();
    for (int i = 0; i < objects.line_count(); ++i)
        if (objects.line(i) == object_name) objects.set_selected_index(i);
}

void EditorInterface::fill_groups_list() {
    larkui::ListBox& groups = *controls_->lists["/groups-list"];
    groups.clear();
    groups.set_selected_index(-1);
    const auto& catalogue = desktop_.game().objs_data_manager();
    if (!catalogue) return;
    for (const std::string& g : catalogue->group_names()) groups.add_line(g);
}

// With no group selected, the list stays empty, without even "<empty>". Dynamic-object data is
// left out of the list.
void EditorInterface::fill_group_list() {
    larkui::ListBox& groups = *controls_->lists["/groups-list"];
    larkui::ListBox& objects = *controls_->lists["/group-list"];
    objects.clear();
    objects.set_selected_index(-1);
    const int line = groups.selected_index();
    if (line < 0 || line >= groups.line_count()) return;
    objects.add_line(kEmptyLine);
    const auto& catalogue = desktop_.game().objs_data_manager();
    if (!catalogue) return;
    for (const auto& data : catalogue->find_by_group(groups.line(line)))
        if (data && data->kind() != lg::kDynamicData) objects.add_line(data->name());
}

void EditorInterface::fill_shadows_list() {
    larkui::ListBox& shadows = *controls_->lists["/shadows"];
    shadows.clear();
    shadows.set_selected_index(-1);
    shadows.add_line(kEmptyLine);
    const auto& catalogue = desktop_.game().objs_data_manager();
    if (!catalogue) return;
    for (const std::string& s : catalogue->shadow_names()) shadows.add_line(s);
}

// The lines and level_infos_ stay parallel: line i opens level_infos_[i]. The current level's line
// is the one chosen, the last match if several.
void EditorInterface::fill_levels_list() {
    larkui::ListBox& levels = *controls_->lists["/levels"];
    levels.clear();
    level_infos_.clear();
    int chosen = -1;
    const LevelInfo& current = desktop_.level_info();
    auto add = [&](const std::string& line, const LevelInfo& info) {
        levels.add_line(line);
        level_infos_.push_back(info);
        if (current.same_name(info.name)) chosen = static_cast<int>(level_infos_.size()) - 1;
    };
    core::Campaign& campaign = desktop_.session().campaign();
    for (std::uint32_t c = 0; c < campaign.num_chapters(); ++c) {
        const core::Campaign::Chapter& chapter = campaign.chapter(c);
        for (std::uint32_t g = 0; g < chapter.num_groups(); ++g) {
            const core::Campaign::Group& group = chapter.group(g);
            for (std::uint32_t l = 0; l < group.num_levels(); ++l) {
                const core::Campaign::Level& level = group.level(l);
                const std::uint32_t a = level.first_game_action();
                // An index past the level's actions means the level has no game action, so it is
                // not listed.
                if (a >= level.actions.size()) continue;
                const auto* game = level.actions[a].data_as<core::LevelActionData_Game>();
                if (!game || game->fname.empty()) continue;
                add(game->fname, LevelInfo(core::LevelID(c, g, l), level_name_without_extension(game->level_path())));
            }
        }
    }
    // Then each XML file of the levels folder's "dialogs" subfolder. Names shorter than four
    // characters are skipped, and the last four are cut: "intro.xml" becomes the line "intro" and
    // the level folder + "/dialogs/intro".
    const std::string folder = core::levels_folder() + "/dialogs";
    DirectoryListing listing(folder + "/*.xml", DirectoryListing::files);
    for (const DirectoryEntry& entry : listing) {
        if (entry.name.size() < 4) continue;
        const std::string bare = entry.name.substr(0, entry.name.size() - 4);
        add(bare, LevelInfo(folder + "/" + bare));
    }
    // -1 when the current level is not in the list.
    levels.set_selected_index(chosen);
}

// ---------------------------------------------------------------------------
// Property handlers

void EditorInterface::on_coords_changed() {
    // A snapshot is taken on each edit change, even when no place is selected and nothing changes.
    document_.save_state();
    if (!has_selection()) return;
    lg::ObjPresentation* p = current_presentation(*selected_);
    if (!p) return;
    // As the C library reads them: no number gives 0; an infinite or NaN
    // value would break the place, so the old one stays.
    const double x = std::strtod(controls_->edits["/coord_x"]->text().c_str(), nullptr);
    const double y = std::strtod(controls_->edits["/coord_y"]->text().c_str(), nullptr);
    // "1e40" parses to a finite double but becomes infinite as a float, so that coordinate keeps
    // its old value.
    if (std::isfinite(float(x))) p->position.x = float(x);
    if (std::isfinite(float(y))) p->position.y = float(y);
}

void EditorInterface::on_check_toggled(const std::string& name, bool checked) {
    // Colouring takes no snapshot. Checking it also sets the colour to the hue of the
    // "/colors_shift" slider.
    if (name == "/colouring") {
        // Showing a place's flag must not replace its colour with the hue
        // of the shift slider.
        if (!has_selection() || filling_) return;
        lg::ObjPresentation* p = current_presentation(*selected_);
        if (!p) return;
        p->drawing_params.colouring = checked;
        const Lark::Color c = hue_colour(controls_->sliders["/colors_shift"]->value());
        p->drawing_params.colour = {c.red, c.green, c.blue};
        return;
    }
    document_.save_state();
    if (!has_selection()) return;
    lg::Place& place = *selected_;
    lg::ObjPresentation* p = current_presentation(place);
    // The light flag belongs to the place itself; the other checks need a presentation.
    if (name == "/obj_light_on") {
        place.light_on = checked;
    } else if (!p) {
        return;
    } else if (name == "/visible") {
        p->visible = checked;
    } else if (name == "/reflection_hor") {
        p->drawing_params.reflection_hor = checked;
    } else if (name == "/reflection_ver") {
        p->drawing_params.reflection_ver = checked;
    }
}

void EditorInterface::on_group_chosen() { fill_group_list(); }

namespace {
// `chosen` is false when no valid line is selected. The "<empty>" line gives an empty name with
// `chosen` true, so choosing it clears the place's value.
std::string chosen_name(larkui::ListBox& list, bool& chosen) {
    const int line = list.selected_index();
    chosen = line >= 0 && line < list.line_count();
    if (!chosen) return {};
    const std::string& text = list.line(line);
    return text == kEmptyLine ? std::string() : text;
}
}  // namespace

// The size and pivot change only when the object has an image; the name is set in any case, so
// "<empty>" clears it and keeps the old size.
void EditorInterface::on_object_chosen() {
    document_.save_state();
    bool chosen = false;
    const std::string name = chosen_name(*controls_->lists["/group-list"], chosen);
    if (!chosen || !has_selection()) return;
    if (lg::ObjPresentation* p = current_presentation(*selected_)) {
        if (const ImageInfo info = object_image_info(name))
            p->drawing_params.set_size_and_pivot(
                {float(info.image->get_width()), float(info.image->get_height())}, info.pivot);
    }
    selected_->fixed_obj_name = name;
}

void EditorInterface::on_shadow_chosen() {
    document_.save_state();
    bool chosen = false;
    const std::string name = chosen_name(*controls_->lists["/shadows"], chosen);
    if (!chosen || !has_selection()) return;
    selected_->shadow_name = name;
}

void EditorInterface::on_lighting_image_changed() {
    document_.save_state();
    if (!has_selection()) return;
    if (lg::ObjPresentation* p = current_presentation(*selected_))
        p->set_image_name(controls_->edits["/lighting_image"]->text());
}

// Takes no snapshot.
void EditorInterface::on_slider_changed(const std::string& name) {
    if (name == "/brush_size" || !has_selection()) return;
    lg::ObjPresentation* p = current_presentation(*selected_);
    if (!p) return;
    SlidebarWithEdit& s = *controls_->sliders[name];
    const float v = s.value();
    lg::ObjDrawingParams& d = p->drawing_params;
    lg::ObjDrawingParams& sh = p->shadow_drawing_params;
    if (name == "/brightness") d.brightness = v;
    else if (name == "/contrast") d.contrast = v;
    else if (name == "/saturation") d.saturation = v;
    else if (name == "/alpha") d.alpha = v;
    else if (name == "/colors_shift") {
        d.colors_shift = v;
        const Lark::Color c = hue_colour(v);
        d.colour = {c.red, c.green, c.blue};
    } else if (name == "/angle") {
        // The slider then shows the value the parameters hold after set_rotation; the same holds
        // for the scales below.
        d.set_rotation(v);
        s.set_value(d.angle);
    } else if (name == "/scale") {
        d.set_scale(v);
        s.set_value(d.scale);
    } else if (name == "/shadow_alpha") {
        sh.alpha = v;
    } else if (name == "/shadow_angle") {
        sh.set_rotation(v);
        s.set_value(sh.angle);
    } else if (name == "/shadow_scale") {
        sh.set_scale(v);
        s.set_value(sh.scale);
    }
}

// An empty key, no selection or a key the place already has: only the snapshot is taken.
void EditorInterface::add_key() {
    document_.save_state();
    const std::string key = controls_->edits["/key-curr"]->text();
    if (key.empty() || !has_selection() || selected_->keys.contains(key)) return;
    selected_->keys.add(key);
    controls_->lists["/keys-list"]->add_line(key);
}

// Removes the key by the text of the selected line, then leaves no line selected.
void EditorInterface::del_key() {
    document_.save_state();
    larkui::ListBox& keys = *controls_->lists["/keys-list"];
    const int line = keys.selected_index();
    if (line < 0 || line >= keys.line_count() || !has_selection()) return;
    selected_->keys.remove(keys.line(line));
    keys.remove_line(line);
    keys.set_selected_index(-1);
}

// ---------------------------------------------------------------------------
// Modes, levels, saving

void EditorInterface::show_left() {
    set_shown(true);
    set_position({0, 0});
}

void EditorInterface::show_right() {
    set_shown(true);
    // Aligns the panel to the right edge: a 200-wide panel on an 800-wide screen stands at x 600.
    set_position({g_screen_lx.value() - dimensions().width, 0});
}

// Stops at the last plane. With no planes, count - 1 is never computed and the plane stays as it
// is.
void EditorInterface::next_plane() {
    const std::size_t count = desktop_.game().planes().size();
    if (count > 0 && current_plane_ < count - 1) ++current_plane_;
}

void EditorInterface::previous_plane() {
    if (current_plane_ > 0) --current_plane_;
}

// The places are copied from the level marking, and the selection is reset at once so it never
// refers to the places replaced. Then the renderers are made, the controls are neutral and shown,
// and the lists are filled.
void EditorInterface::enter_editor_mode() {
    release_handle();
    document_.set_places(desktop_.game().level_marking().places());
    selected_ = places().end();
    create_place_renderers();
    select_place(places().end());
    show_controls(true);
    fill_groups_list();
    fill_shadows_list();
    fill_levels_list();
}

// The wait flag is cleared too, so a later on_level_ready makes no renderers outside the editor.
void EditorInterface::leave_editor_mode() {
    selected_ = places().end();
    show_controls(false);
    remove_place_renderers();
    renderers_wait_for_level_ = false;
}

void EditorInterface::reload_places() {
    document_.set_places(desktop_.game().level_marking().places());
    selected_ = places().end();
    // A campaign level is prepared under its loading screen, whose worker
    // walks the renderer list: the places join it when the screen is done.
    if (desktop_.has_level_id() && !desktop_.is_enabled()) {
        renderers_wait_for_level_ = true;
    } else {
        create_place_renderers();
    }
    select_place(places().end());
}

// Acts only on a wait set by reload_places, and makes the renderers only if the game is still in
// editor mode 1.
void EditorInterface::on_level_ready() {
    if (!renderers_wait_for_level_) return;
    renderers_wait_for_level_ = false;
    if (desktop_.game().editor_mode() == 1) create_place_renderers();
}

void EditorInterface::on_level_chosen() {
    larkui::ListBox& levels = *controls_->lists["/levels"];
    choose_level(levels.selected_index());
}

// An index outside the list, or the level already open, does nothing.
void EditorInterface::choose_level(int line) {
    if (line < 0 || static_cast<std::size_t>(line) >= level_infos_.size()) return;
    // A copy, since fill_levels_list clears level_infos_ at the end.
    const LevelInfo info = level_infos_[static_cast<std::size_t>(line)];
    if (desktop_.level_info().same_name(info.name)) return;
    const LevelInfo previous = desktop_.level_info();
    release_handle();
    remove_place_renderers();
    selected_ = places().end();
    desktop_.set_level_info(info);
    try {
        desktop_.prepare_game();
    } catch (const std::exception& e) {
        show_error("Could not open the level \"" + info.name + "\": " + e.what());
        desktop_.set_level_info(previous);
        try {
            desktop_.prepare_game();
        } catch (const std::exception& again) {
            show_error("Could not open the level \"" + previous.name + "\" again: " + again.what());
        }
    }
    reload_places();
    fill_levels_list();
}

// The places are copied into the marking before it writes. A false return or an exception opens
// the error box and gives false, with the exception's text in parentheses.
bool EditorInterface::save() {
    lg::LevelMarking& marking = desktop_.game().level_marking();
    marking.set_places(places());
    std::string reason;
    try {
        if (marking.save_dat()) return true;
    } catch (const std::exception& e) {
        reason = std::string(" (") + e.what() + ")";
    }
    show_error("The level file \"" + marking.name() + ".dat\" could not be written" + reason + ".");
    return false;
}

void EditorInterface::reread_objs() {
    // The skin's image cache is emptied so the images are read again.
    if (larkui::Skin* skin = larkui::Skin::primary()) skin->clear_image_cache();
    try {
        desktop_.session().objs_data_reader().read_all(true);
    } catch (const std::exception& e) {
        show_error(std::string("The object data could not be read again: ") + e.what());
    }
    // This runs even when the reading failed: each place takes the size and pivot of its object's
    // image, and each renderer's drawer is cleared.
    for (lg::Place& place : places()) {
        if (const ImageInfo info = object_image_info(place.fixed_obj_name)) {
            if (lg::ObjPresentation* p = current_presentation(place))
                p->drawing_params.set_size_and_pivot(
                    {float(info.image->get_width()), float(info.image->get_height())}, info.pivot);
        }
        if (const auto r = renderer_of(place)) r->drawer().clear();
    }
}

// The text goes to the editor log, then to a message box captioned "Error".
void EditorInterface::show_error(const std::string& text) {
    editor_log().entry() << text << std::endl;
    platform::MessageBoxRequest request;
    request.caption = "Error";
    request.text = text;
    platform::show_message_box(request);
}

// ---------------------------------------------------------------------------
// Renderers

void EditorInterface::add_renderer_for(lg::Place& place) {
    // The desktop holds the renderer; the map keeps only a weak reference, keyed by the place's
    // address.
    auto r = std::make_shared<PlaceRenderer>(desktop_, &place);
    desktop_.add_renderer(r);
    renderers_[&place] = r;
}

void EditorInterface::create_place_renderers() {
    for (lg::Place& place : places()) add_renderer_for(place);
}

void EditorInterface::remove_place_renderers() {
    // Renderers the desktop has already dropped are skipped.
    for (auto& [place, weak] : renderers_)
        if (const auto r = weak.lock()) r->detach();
    renderers_.clear();
}

// Null for a place without a renderer or one whose renderer is gone.
std::shared_ptr<PlaceRenderer> EditorInterface::renderer_of(const lg::Place& place) const {
    const auto it = renderers_.find(&place);
    return it == renderers_.end() ? nullptr : it->second.lock();
}

// ---------------------------------------------------------------------------
// Overlay

const char* EditorInterface::mode_name(int mode) {
    switch (mode) {
    case mode_default: return "default";
    case mode_texture_corners: return "texture_corners";
    case mode_mask_edit: return "mask_edit";
    case mode_mask_source_choosing: return "mask_source_choosing";
    case mode_select: return "select";
    // Any other mode gives an empty name.
    default: return "";
    }
}

// Maps a shift in [-1, 1] to a fully saturated hue: h = -x, plus 2 when negative, then 3h + 1,
// less 6 when above 6. So x 0 gives h 1, red (255, 0, 0). x -0.5 gives h 2.5, (127, 255, 0). x 1
// gives h 4, cyan (0, 255, 255). The ramp truncates.
Lark::Color EditorInterface::hue_colour(float x) {
    float h = -x;
    if (h < 0.0f) h += 2.0f;
    h = 3.0f * h + 1.0f;
    if (h > 6.0f) h -= 6.0f;
    auto ramp = [](float v) { return static_cast<int32_t>(v * 255.0f); };
    if (h <= 1.0f) return Lark::Color(255, 0, ramp(1.0f - h), 255);
    if (h <= 2.0f) return Lark::Color(255, ramp(h - 1.0f), 0, 255);
    if (h <= 3.0f) return Lark::Color(ramp(3.0f - h), 255, 0, 255);
    if (h <= 4.0f) return Lark::Color(0, 255, ramp(h - 3.0f), 255);
    if (h <= 5.0f) return Lark::Color(0, ramp(5.0f - h), 255, 255);
    return Lark::Color(ramp(h - 5.0f), 0, 255, 255);
}

int EditorInterface::hue_ramp_step(int w) {
    // Wider than the 1530 colour steps: a line at every step.
    const int step = w > 0 ? 1530 / w : 1530;
    return step > 1 ? step : 1;
}

// Walks red, yellow, green, cyan, blue, magenta and back to red, one channel unit at a time,
// drawing a 5-pixel vertical line at every step-th colour. The start moves by shift × half the
// width: shift 1 with width 200 starts 100 to the right, and positions past either edge wrap once
// by the width.
void EditorInterface::draw_hue_ramp(Lark::Graphics& g, int x0, int y, int w, float shift) {
    int r = 255, gr = 0, b = 0;
    const int step = hue_ramp_step(w);
    int counter = 0, lines = 0;
    auto emit = [&] {
        if (counter % step == 0) {
            float x = float(x0) + shift * float(w) * 0.5f + float(lines);
            if (x < float(x0)) x += float(w);
            if (x > float(x0 + w)) x -= float(w);
            const int xi = static_cast<int>(x);
            g.set_color(Lark::Color(r, gr, b, 255));
            g.draw_line(xi, y, xi, y + 5);
            ++lines;
        }
        ++counter;
    };
    // Each loop leaves its channel one past its end, so it is set back to its end value before the
    // next loop starts.
    for (gr = 0; gr <= 255; ++gr) emit();
    gr = 255;
    for (r = 254; r >= 0; --r) emit();
    r = 0;
    for (b = 1; b <= 255; ++b) emit();
    b = 255;
    for (gr = 254; gr >= 0; --gr) emit();
    gr = 0;
    for (r = 1; r <= 255; ++r) emit();
    r = 255;
    for (b = 254; b >= 0; --b) emit();
}

// Both lines stand where the skin places them, relative to the panel. The top is the ramp moved by
// the shift slider. The bottom is a solid block of the chosen hue while colouring is checked, else
// the ramp unmoved.
void EditorInterface::draw_colour_lines(Lark::Graphics& g) {
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin) return;
    const larkui::IntPoint at = absolute_position();
    const std::string lines = path_of("/colors_lines");
    const auto l0 = skin->position(lines + "/line0");
    const auto l1 = skin->position(lines + "/line1");
    const auto size = skin->dimensions(lines);
    const float shift = controls_->sliders["/colors_shift"]->value();
    g.push_state();
    draw_hue_ramp(g, at.x + l0.x, at.y + l0.y, size.width, shift);
    if (controls_->checks["/colouring"]->is_checked()) {
        g.set_color(hue_colour(shift));
        g.fill_rect(at.x + l1.x, at.y + l1.y, size.width, size.height);
    } else {
        draw_hue_ramp(g, at.x + l1.x, at.y + l1.y, size.width, 0.0f);
    }
    g.pop_state();
}

// Nothing is drawn without the skin's "DebugFont". The plane number is shown from 1.
void EditorInterface::draw_texts(Lark::Graphics& g) {
    larkui::Skin* skin = larkui::Skin::primary();
    Lark::Font* font = skin ? skin->find_font("DebugFont") : nullptr;
    if (!font) return;
    g.push_state();
    g.set_font(font);
    g.set_color(Lark::Color(0, 0, 0));
    const auto planes = skin->position(path_of("/planes_info"));
    g.draw_string("Plane: " + std::to_string(current_plane_ + 1) + " of " +
                      std::to_string(desktop_.game().planes().size()),
                  planes.x, planes.y);
    const auto mode = skin->position(path_of("/mode_info"));
    g.draw_string(std::string("Mode (D,T,M,S,E): ") + mode_name(mode_), mode.x, mode.y);
    // Only in the two mask modes with a place selected. With no mask for the place's object, the
    // label stands alone.
    if (has_selection() && (mode_ == mode_mask_edit || mode_ == mode_mask_source_choosing)) {
        std::string text = "Mask source: ";
        if (const auto mask = desktop_.session().objs_data_reader().find_mask(selected_->fixed_obj_name)) {
            std::ostringstream s;
            s << mask->source() << " (" << mask->source_position().x << "; " << mask->source_position().y << ")";
            text += s.str();
        }
        const auto at = skin->position(path_of("/mask_source"));
        g.draw_string(text, at.x, at.y);
    }
    g.pop_state();
}

// The overlay is drawn only in editor mode 1; the mouse position is recorded in every mode.
void EditorInterface::draw_overlay(Lark::Graphics& g) {
    lg::Game& game = desktop_.game();
    if (game.editor_mode() == 1) {
        const bool masks = mode_ == mode_mask_edit && !cursor_over_panel();
        // The cursor depends on whether masks are being edited outside the panel.
        desktop_.screen_system().set_cursor(masks ? 11 : 0);
        if (masks) draw_brush(g);
        // Runs every frame, whatever the mode.
        paint_mask();
        if (larkui::Skin* skin = larkui::Skin::primary())
            if (Lark::Font* font = skin->find_font("DebugFont")) {
                g.push_state();
                g.set_font(font);
                g.set_color(Lark::Color(0, 0, 0));
                g.draw_string(std::to_string(places().size()), 600, 500);
                g.pop_state();
            }
        const Point2f cursor = desktop_.cursor_position();
        // Moves the grabbed handle to the cursor and copies the place's new position into the
        // coordinate edits, truncated by int_text.
        if (grabbed_ && has_selection()) {
            grabbed_->move_to(cursor);
            if (const lg::ObjPresentation* p = current_presentation(*selected_)) {
                controls_->edits["/coord_x"]->set_text(int_text(p->position.x));
                controls_->edits["/coord_y"]->set_text(int_text(p->position.y));
            }
        }
        if (shadow_drag_ && has_selection() && !desktop_.is_paused())
            selected_->shadow_offset = shadow_grab_offset_ + (cursor - shadow_grab_cursor_);
        draw_markers(g);
        if (is_shown()) {
            draw_colour_lines(g);
            draw_texts(g);
        }
    }
    const larkui::IntPoint mouse = desktop_.mouse_position();
    last_cursor_x_ = mouse.x;
    last_cursor_y_ = mouse.y;
}

// A hidden panel never counts as under the cursor.
bool EditorInterface::cursor_over_panel() {
    return is_shown() && contains_point(desktop_.mouse_position());
}

}  // namespace tovre::varnok::gui
