// The level editor as the play view sees it: what the game desktop calls on
// the editor it holds. The editor (gui/editor/) implements it; the session
// controller makes one for a desktop when "debug/@cheating" is on, so
// neither the play view nor the controller includes the editor.
//
// Main thread only.
#pragma once

#include <list>

#include "larkui/controls.h"

namespace Lark {
class Graphics;
}

namespace tovre::varnok::logic {
class Place;
}

namespace tovre::varnok::gui {

class EditorInterface;

class PlayEditor {
public:
    virtual ~PlayEditor() = default;

    // The editor behind this view of it (tests and tools look at it).
    virtual EditorInterface* editor() = 0;

    // The level finished its loading screen.
    virtual void on_level_ready() = 0;
    // F4: the game entered or left editor mode.
    virtual void enter_editor_mode() = 0;
    virtual void leave_editor_mode() = 0;
    // The editor's panel.
    virtual void show_panel() = 0;
    virtual void hide_panel() = 0;
    // The panel is shown and the point lies on it.
    virtual bool panel_covers(const larkui::IntPoint& point) const = 0;
    // A child control of the panel holds the keyboard focus.
    virtual bool child_has_focus() const = 0;
    // The editor's list of places, which the level takes on leaving.
    virtual std::list<logic::Place>& places() = 0;
    // The plane the editor works on; in editor mode the desktop draws only
    // the layers below it.
    virtual unsigned current_plane() const = 0;
    virtual void draw_overlay(Lark::Graphics& g) = 0;
    // A dynamic object at the cursor changed its state.
    virtual void refresh_selection() = 0;

    // The mouse: a left press on the playfield in editor mode outside the
    // panel, then every press and release of the buttons.
    virtual void on_playfield_click() = 0;
    virtual void on_left_press() = 0;
    virtual void on_left_release() = 0;
    virtual void on_right_press() = 0;
    virtual void on_right_release() = 0;
    // A key the desktop left to the editor: F5 / F6 / F7 show the panel on
    // the left, hide it, show it on the right; in editor mode with no panel
    // control holding the focus, the tool keys (C X V Z, D T M S E, + -,
    // Delete). True when the key did something.
    virtual bool handle_key(int key) = 0;
};

}  // namespace tovre::varnok::gui
