// The gears mini-game. A board shows axis points; a start gear that turns at
// a fixed speed sits on one of them and a finish gear on another. The player
// drags loose gears, laid out in a column inside the loose-gear area, onto
// free axis points; a gear that lands meshing with a turning gear catches its
// teeth and turns with it. The game is solved when a chain of meshing gears
// on points links the start point to the finish point.
//
// The mini-game screen makes it for the type text "gears", hands it a
// GearsSettings through create, forwards the left button, steps it and draws
// it. With the debug switch the screen also reaches the edit mode: there a
// press removes the free points and a release anywhere adds one, and the
// points can be written to a file for the settings.
#pragma once

#include <memory>
#include <string>

#include "larkui/minigame.h"

namespace tovre::gears {

class Gear;
class GearsSettings;

class Gears : public larkui::MiniGameBase {
public:
    class Impl_;

    static constexpr int play_mode = 0;
    static constexpr int edit_mode = 1;

    Gears();
    // Stops the rotation sound.
    ~Gears() override;

    // settings must be a GearsSettings. Throws when the board cannot be
    // built: a settings fault (see GearsSettings), a gear type that does not
    // exist, a missing axis picture ("Could not load image: " + path).
    void create(boost::shared_ptr<larkui::MiniGameSettingsBase> settings) override;
    void clear() override;
    void draw(Lark::Graphics& graphics) override;
    // Catches the gear under the pointer; true when there was one.
    bool on_select_press() override;
    void on_select_release() override;
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override;
    void on_update(float dt) override;

    // ---- edit mode and points file ----
    void set_mode(int mode);
    int mode() const;
    void toggle_outlines();
    bool outlines_shown() const;
    // Writes the points and ends in the form of the settings node (through a
    // temporary file and a rename); false, logged, when it cannot be written.
    bool write_points(const std::string& file_name) const;

    // The board: the game's own parts and the tests reach its state here.
    Impl_& impl() { return *impl_; }
    const Impl_& impl() const { return *impl_; }

private:
    friend class Gear;
    // The pointer's look for the screen: 1 hand, 2 dragging.
    void set_pointer_state(int code) { set_state(code); }

    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::gears
