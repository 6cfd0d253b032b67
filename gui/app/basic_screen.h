// The bases of the game's screens. gui::BasicScreen adds to the UI layer's
// screen a music playlist per screen (the secondary skin's "playlist" and
// "playlist_random" of the screen's node, started when the screen becomes
// the top) and the popped mark that lets the session controller release a
// screen after its pop. BasicModalScreen marks the dialogs;
// ModalScreenWithText is a dialog with a title and a body text from the
// text table, laid out in the dialog frame that the node's "type" names.
// DummyAnyKeyScreenControl turns a left press or the space key into a
// callback.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "larkui/controls.h"
#include "larkui/ui_screen.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::larkui {
class StringSpot;
class TextSpot;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class ScreenSystem;
class SessionControllerBase;

class BasicScreen : public larkui::BasicScreen {
public:
    BasicScreen(ScreenSystem& system, const std::string& node);
    ~BasicScreen() override;

    ScreenSystem& screen_system() const;
    std::shared_ptr<SessionControllerBase>& session_controller() const;

    // A different name is stored and that playlist started.
    void set_playlist(const std::string& file_name);
    void set_playlist_random(bool random);
    const std::string& playlist_name() const;
    bool playlist_random() const;

    // Set by on_popped; read by the session controller.
    bool popped() const { return popped_; }

    // What the program's close request does while this screen is the top:
    // show the close confirmation; show it with the play paused under it
    // (pause_play now, resume_play when the question is cancelled); close
    // at once; or nothing.
    enum class CloseRequest { ask, ask_paused, close_at_once, ignore };
    virtual CloseRequest close_request() const { return CloseRequest::ask; }
    virtual void pause_play() {}
    virtual void resume_play() {}
    // The program is about to end: the screen's background work stops.
    virtual void on_quit_confirmed() {}

    void on_activated() override;
    void on_popped() override;

private:
    struct Playlist_;
    std::unique_ptr<Playlist_> playlist_;
    bool popped_ = false;
};

class BasicModalScreen : public BasicScreen {
public:
    using BasicScreen::BasicScreen;
};

class ModalScreenWithText : public BasicModalScreen {
public:
    // `node` is the dialog's own node, e.g. "menu/game-pause"; its "type"
    // names the frame "menu/dialogs/<type>".
    ModalScreenWithText(ScreenSystem& system, const std::string& node);
    ~ModalScreenWithText() override;

    // Title and body from another text node, laid out at this dialog's places.
    void set_texts_from(const std::string& text_node);

    const std::string& node() const;
    const std::string& dialog_node() const;
    larkui::StringSpot& title();
    larkui::TextSpot& text();

    void on_screen_control_draw(Lark::Graphics& g) override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

// An invisible control: a left press or the space key calls the callback.
class DummyAnyKeyScreenControl : public larkui::Control {
public:
    explicit DummyAnyKeyScreenControl(larkui::Control& parent);
    ~DummyAnyKeyScreenControl() override;

    void set_callback(std::function<void()> callback) { callback_ = std::move(callback); }

    void wants_event(larkui::EventResult& result, larkui::events::Event& event) override;
    void handle_event(larkui::EventResult& result, larkui::events::Event& event) override;

private:
    std::function<void()> callback_;
};

}  // namespace tovre::varnok::gui
