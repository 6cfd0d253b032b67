/*
 * Gives the game's screens a playlist record and a popped mark, gives the text dialogs their
 * frame, fonts, texts and background, and gives the any-key control its callback. BasicScreen
 * fills its record from the secondary skin when it is built. It starts that playlist through the
 * installed game services on each activation and on each change of name. ModalScreenWithText hands
 * its frame node to the base, sets fonts and colours from that frame before laying out the texts,
 * and then sizes the root control to an optional background picture. DummyAnyKeyScreenControl asks
 * for select presses and key events but consumes only some of them.
 */
#include "gui/app/basic_screen.h"

#include "framework/graphics/memory_image.h"
#include "gui/app/game_services.h"
#include "gui/app/screen_system.h"
#include "larkui/input_event.h"
#include "larkui/skin.h"
#include "larkui/spots.h"

namespace tovre::varnok::gui {

// ------------------------------------------------------------ BasicScreen

struct BasicScreen::Playlist_ {
    std::string file_name;
    bool random = false;
};

// playlist_ exists before the body runs; with no secondary skin the name stays empty and random
// stays false, so on_activated starts nothing.
BasicScreen::BasicScreen(ScreenSystem& system, const std::string& node)
    : larkui::BasicScreen(system, node), playlist_(std::make_unique<Playlist_>()) {
    if (larkui::Skin* shared = larkui::Skin::secondary()) {
        playlist_->file_name = shared->string_value(node, "playlist");
        // The order is overwritten only when the key exists; otherwise it keeps false.
        if (shared->has_value(node, "playlist_random")) playlist_->random = shared->bool_value(node, "playlist_random");
    }
}

BasicScreen::~BasicScreen() = default;

ScreenSystem& BasicScreen::screen_system() const {
    return static_cast<ScreenSystem&>(larkui::BasicScreen::screen_system());
}

std::shared_ptr<SessionControllerBase>& BasicScreen::session_controller() const {
    return screen_system().session_controller();
}

namespace {
// With no game services installed, nothing starts and nothing is reported.
void start_playlist(const std::string& name, bool random) {
    if (GameServices* services = game_services()) services->start_playlist(name, random);
}
}  // namespace

void BasicScreen::set_playlist(const std::string& file_name) {
    // A repeated name returns here, so calling it again does not restart the music.
    if (file_name == playlist_->file_name) return;
    playlist_->file_name = file_name;
    start_playlist(file_name, playlist_->random);
}

// Only stored: the new order takes effect at the next start, from a changed name in set_playlist
// or from on_activated.
void BasicScreen::set_playlist_random(bool random) { playlist_->random = random; }

const std::string& BasicScreen::playlist_name() const { return playlist_->file_name; }

bool BasicScreen::playlist_random() const { return playlist_->random; }

void BasicScreen::on_activated() {
    larkui::BasicScreen::on_activated();
    // Runs on every activation; an empty name leaves whatever music is playing untouched.
    if (!playlist_->file_name.empty()) start_playlist(playlist_->file_name, playlist_->random);
}

void BasicScreen::on_popped() {
    larkui::BasicScreen::on_popped();
    // Set after the base's handling and never cleared again.
    popped_ = true;
}

// ------------------------------------------------------------ ModalScreenWithText

namespace {

// "menu/dialogs/" + the node's "type".
std::string dialog_node_of(const std::string& node) {
    larkui::Skin* skin = larkui::Skin::primary();
    // Without a primary skin this is the bare "menu/dialogs/" prefix.
    return "menu/dialogs/" + (skin ? skin->string_value(node, "type") : std::string());
}

}  // namespace

struct ModalScreenWithText::Impl_ {
    boost::shared_ptr<Lark::MemoryImage> background;
    larkui::StringSpot title;
    larkui::TextSpot text;
    std::string node;
    std::string dialog_node;
};

ModalScreenWithText::ModalScreenWithText(ScreenSystem& system, const std::string& node)
    : BasicModalScreen(system, dialog_node_of(node)), impl_(std::make_unique<Impl_>()) {
    impl_->node = node;
    // The frame node is read back from the base, which was given it above.
    impl_->dialog_node = skin_path();
    if (larkui::Skin* skin = larkui::Skin::primary()) {
        impl_->title.set_font(skin->node_font(impl_->dialog_node + "/title/font"));
        impl_->text.set_font(skin->node_font(impl_->dialog_node + "/text/font"));
        impl_->title.set_color(skin->color(impl_->dialog_node + "/title"));
        impl_->text.set_color(skin->color(impl_->dialog_node + "/text"));
    }
    // Runs after the fonts are set, so the title is measured and centred with them.
    set_texts_from(node);
    larkui::Skin* skin = larkui::Skin::primary();
    if (skin && skin->has_value(node, "background")) {
        impl_->background = skin->image_ptr(skin->string_value(node, "background"), true);
        if (impl_->background) {
            control().set_background_image(impl_->background.get());
            // This runs after set_texts_from, so the layout made there is not redone for these new
            // dimensions.
            control().set_dimensions({impl_->background->get_cel_width(), impl_->background->get_cel_height()});
        }
    }
}

ModalScreenWithText::~ModalScreenWithText() {
    // The root control still points at the background until it goes.
    control().set_background_image(nullptr);
}

// Without a primary skin the raw key paths become the shown texts and both positions fall to zero.
void ModalScreenWithText::set_texts_from(const std::string& text_node) {
    Impl_& m = *impl_;
    larkui::Skin* skin = larkui::Skin::primary();
    if (skin) {
        m.title.set_text(skin->text(text_node + "/@title"));
        m.text.set_text(skin->text(text_node + "/@text"));
    } else {
        m.title.set_text(text_node + "/@title");
        m.text.set_text(text_node + "/@text");
    }
    const int title_y = skin ? skin->position(m.dialog_node + "/title").y : 0;
    // The title is centred across the screen's width, e.g. width 400 and text 120 give x = 140;
    // its y comes from the frame node.
    m.title.set_position({(size().width - m.title.text_size().width) / 2, title_y});
    // The body's place comes from this dialog's own node, even when the texts come from another
    // node.
    m.text.set_position(skin ? skin->position(m.node + "/text") : larkui::IntPoint(0, 0));
    m.text.set_line_centering(1);
    m.title.set_size(m.title.text_size());
    // The body spot covers the whole size, while the title spot just fits its text.
    m.text.set_size(size());
}

const std::string& ModalScreenWithText::node() const { return impl_->node; }
const std::string& ModalScreenWithText::dialog_node() const { return impl_->dialog_node; }
larkui::StringSpot& ModalScreenWithText::title() { return impl_->title; }
larkui::TextSpot& ModalScreenWithText::text() { return impl_->text; }

void ModalScreenWithText::on_screen_control_draw(Lark::Graphics& g) {
    // The base draws first, so the title and the body lie over the frame and background.
    BasicModalScreen::on_screen_control_draw(g);
    impl_->title.draw(g);
    impl_->text.draw(g);
}

// ------------------------------------------------------------ DummyAnyKeyScreenControl

DummyAnyKeyScreenControl::DummyAnyKeyScreenControl(larkui::Control& parent) : larkui::Control(&parent, "") {}

DummyAnyKeyScreenControl::~DummyAnyKeyScreenControl() = default;

void DummyAnyKeyScreenControl::wants_event(larkui::EventResult& result, larkui::events::Event& event) {
    // Any key event is asked for, but handle_event consumes only some of them.
    result.set(dynamic_cast<larkui::SelectPressEvent*>(&event) != nullptr ||
               dynamic_cast<larkui::KeyEvent*>(&event) != nullptr);
}

void DummyAnyKeyScreenControl::handle_event(larkui::EventResult& result, larkui::events::Event& event) {
    const auto* key = dynamic_cast<larkui::KeyPressEvent*>(&event);
    // Consumes a select press or a key press with code 32; every other event, including other
    // keys, is left unconsumed.
    if (dynamic_cast<larkui::SelectPressEvent*>(&event) || (key && key->key() == 32)) {
        result.set(true);
        if (callback_) callback_();
        return;
    }
    result.set(false);
}

}  // namespace tovre::varnok::gui
