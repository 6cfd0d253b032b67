// The level editor: with "debug/@cheating" on, the game desktop owns one
// panel of controls (skin node "menu/editor-interface") that edits the
// places of the running level. F4 switches the game between play and
// editor mode; in editor mode every place is shown through a place
// renderer and the mouse and keys work on them in one of five tools:
//
//   0 "default"               click selects the nearest place or makes one
//   1 "texture_corners"       drag the corners or edge middles of the quad
//   2 "mask_edit"             paint the selected mask object with the brush
//   3 "mask_source_choosing"  click a place to cut the selected one from it
//   4 "select"                click selects (nearest, then by picture)
//
// Every change first records the list of places in the undo history
// (PlacesWithUndo); Z and X step back and forth. "/save" writes the level's
// ".dat" file through the level marking. The editor's list is the truth
// while the mode is on; the level takes it on leaving (F4) and on "/save".
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "gui/editor/places_with_undo.h"
#include "gui/play/level_info.h"
#include "gui/app/play_editor.h"
#include "larkui/controls.h"
#include "logic/drawing_params.h"
#include "logic/planes.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::larkui {
class EditBox;
class ImageCheckButton;
class ImageTextPushButton;
class ListBox;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class GameDesktop;
class MoveablePoint;
class PlaceRenderer;
class SlidebarWithEdit;

class EditorInterface : public larkui::Control, public PlayEditor {
public:
    using PlaceIt = std::list<logic::Place>::iterator;

    enum Mode : int { mode_default = 0, mode_texture_corners, mode_mask_edit, mode_mask_source_choosing, mode_select };

    struct BrushElement {
        int dx, dy, value;
        bool operator==(const BrushElement&) const = default;
    };

    // What object_image_info finds for an object name.
    struct ImageInfo {
        boost::shared_ptr<Lark::MemoryImage> image;
        math::Point2f pivot{0.0f, 0.0f};
        explicit operator bool() const { return static_cast<bool>(image); }
    };

    // Builds the hidden panel and its controls; the undo history starts
    // with the empty list.
    explicit EditorInterface(GameDesktop& desktop);
    ~EditorInterface() override;

    // ---- what the desktop calls ----
    EditorInterface* editor() override { return this; }
    void enter_editor_mode() override;
    void leave_editor_mode() override;
    void show_panel() override { set_shown(true); }
    void hide_panel() override { hide(); }
    bool panel_covers(const larkui::IntPoint& point) const override { return is_shown() && contains_point(point); }
    bool handle_key(int key) override;
    void show_left();
    void show_right();
    void next_plane();
    void previous_plane();
    void set_mode(int mode);
    void on_playfield_click() override;
    void on_left_press() override;
    void on_left_release() override;
    void on_right_press() override;
    void on_right_release() override;
    void delete_place();
    void copy_drawing_params();
    void paste_drawing_params();
    void undo();
    void redo();
    void draw_overlay(Lark::Graphics& g) override;
    void refresh_selection() override;
    // A child control of the panel holds the keyboard focus.
    bool child_has_focus() const override;
    // The level switched with "/levels" finished its loading screen: the
    // places get their renderers now.
    void on_level_ready() override;

    // ---- the panel's buttons ----
    void raise_place();
    void lower_place();
    void add_key();
    void del_key();
    // The level takes the editor's places and writes its ".dat" file; a
    // failure is logged and shown. False when it failed.
    bool save();
    void reread_objs();

    // ---- tools ----
    PlaceIt nearest_place();
    PlaceIt selected_place_by_image();
    void create_place(const math::Point2f& plane_point);
    void select_place(PlaceIt place);
    ImageInfo object_image_info(const std::string& object_name);

    // The brush for a size: a disc of radius size / 2, full inside, with a
    // soft rim 4 pixels wide; every element of the square, zeros included.
    static std::vector<BrushElement> brush(float size);
    // The colour of a colour shift (-1 .. 1): 0 is red, -1/3 yellow.
    static Lark::Color hue_colour(float x);
    // Every how many colour steps the ramp of width w draws a line.
    static int hue_ramp_step(int w);

    // ---- state ----
    PlacesWithUndo& document() { return document_; }
    std::list<logic::Place>& places() override { return document_.places(); }
    PlaceIt selected() const { return selected_; }
    bool has_selection() { return selected_ != places().end(); }
    unsigned current_plane() const override { return current_plane_; }
    int mode() const { return mode_; }
    bool has_grabbed_handle() const { return static_cast<bool>(grabbed_); }
    const MoveablePoint* grabbed_handle() const { return grabbed_.get(); }
    std::size_t renderer_count() const { return renderers_.size(); }
    std::shared_ptr<PlaceRenderer> renderer_of(const logic::Place& place) const;
    // The lines of "/levels" and their levels.
    const std::vector<LevelInfo>& level_infos() const { return level_infos_; }
    // The level with that line becomes the edited one (the line chosen in
    // "/levels").
    void choose_level(int line);
    static const char* mode_name(int mode);

    // The controls by skin path less the node ("/coord_x", "/levels",
    // "/brightness"...); null for another name.
    larkui::EditBox* edit_box(const std::string& name) const;
    larkui::ListBox* list_box(const std::string& name) const;
    larkui::ImageCheckButton* check_button(const std::string& name) const;
    larkui::ImageTextPushButton* push_button(const std::string& name) const;
    SlidebarWithEdit* slider(const std::string& name) const;

    // Choices in the lists, as the user makes them (line -1: none).
    void choose_in_list(const std::string& name, int line);
    // A check button toggled by the user.
    void toggle(const std::string& name, bool checked);
    // A text typed into an edit box.
    void type_text(const std::string& name, const std::string& text);

private:
    struct Controls;

    logic::ObjPresentation* current_presentation(const logic::Place& place);
    bool on_current_plane(const logic::Place& place);
    math::Point2f screen_position(const logic::Place& place);
    math::Point2f plane_point_of_screen(const math::Point2f& screen, int window, int plane);
    math::Point2f texture_anchor(const logic::Place& place);
    void release_handle();
    // Undo (back) or redo: the renderers follow the list loaded.
    void step_history(bool back);
    void create_place_renderers();
    void remove_place_renderers();
    void add_renderer_for(logic::Place& place);
    void reload_places();
    void show_controls(bool shown);
    void fill_groups_list();
    void fill_group_list();
    void fill_shadows_list();
    void fill_levels_list();
    void select_object_in_lists(const std::string& object_name);
    void set_check(const std::string& name, bool checked);
    void bind_controls();
    void show_error(const std::string& text);

    // Property handlers.
    void on_coords_changed();
    void on_check_toggled(const std::string& name, bool checked);
    void on_group_chosen();
    void on_object_chosen();
    void on_shadow_chosen();
    void on_level_chosen();
    void on_lighting_image_changed();
    void on_slider_changed(const std::string& name);

    // Drawing.
    void paint_mask();
    void draw_brush(Lark::Graphics& g);
    void draw_markers(Lark::Graphics& g);
    void draw_colour_lines(Lark::Graphics& g);
    void draw_hue_ramp(Lark::Graphics& g, int x0, int y, int w, float shift);
    void draw_texts(Lark::Graphics& g);
    bool cursor_over_panel();

    // Drawing order.
    void choose_mask_source();
    void move_in_order(bool up);

    GameDesktop& desktop_;
    unsigned current_plane_ = 0;
    PlacesWithUndo document_;
    PlaceIt selected_;
    std::unique_ptr<Controls> controls_;
    std::map<const logic::Place*, std::weak_ptr<PlaceRenderer>> renderers_;
    bool shadow_drag_ = false;
    math::Point2f shadow_grab_offset_{0.0f, 0.0f};
    math::Point2f shadow_grab_cursor_{0.0f, 0.0f};
    std::vector<LevelInfo> level_infos_;
    boost::shared_ptr<MoveablePoint> grabbed_;
    int mode_ = mode_default;
    bool left_held_ = false;
    bool right_held_ = false;
    int last_cursor_x_ = 0;
    int last_cursor_y_ = 0;
    bool renderers_wait_for_level_ = false;
    // select_place is filling the fields: the colouring switch shows the
    // place's flag without recolouring the place.
    bool filling_ = false;
};

}  // namespace tovre::varnok::gui
