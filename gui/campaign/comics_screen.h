// A short picture story told between levels (and, for a new player, before
// the campaign): fragments of a picture and a caption. The current picture
// fades in large in the middle of a black screen while its caption types
// itself out; "next" sends it flying and shrinking into its own panel of a
// comic page, where the pictures already shown stay, dimmed, behind the
// current one. After the last fragment the whole page shows undimmed; one
// more "next" closes the screen (its own pop) and calls the end callback.
//
// Skin node "menu/comics": its "next" button and "text" caption (primary
// skin); "position_y" of the node and "char_appear_speed" of its "text"
// (characters per second) in the common skin. A story is a folder of
// pictures "image0", "image1", ... and a skin node N whose common-skin
// children "fragment<i>" give the panels and whose text-table attributes
// "text<i>" the captions. Without a first picture, or with
// "debug/@skip_comics", the screen ends as soon as it is pushed.
//
//   std::shared_ptr<ComicsScreen> comics = create_comics_screen(system,
//       "data/gui/comics/start", "menu/comics/start", [this] { on_done(); });
//   controller.push_screen(comics);
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/basic_screen.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::larkui {
class ImageTextPushButton;
class StaticText;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class ComicsScreen : public BasicScreen {
public:
    struct Fragment {
        boost::shared_ptr<Lark::MemoryImage> image;
        std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // its panel
        std::string caption;
    };
    enum State : std::int32_t { typing = 0, moving = 1, done = 2 };

    ComicsScreen(ScreenSystem& system, const std::string& images_folder, const std::string& fragments_skin_path,
                 std::function<void()> end_callback);
    ~ComicsScreen() override;

    void show_fragment(std::size_t index);
    // The next button: typing -> moving; moving -> the next fragment (or
    // done after the last); done -> the end.
    void on_next();

    void start_push_effect() override;
    void on_calculate() override;
    void on_screen_control_draw(Lark::Graphics& g) override;

    const std::vector<Fragment>& fragments() const;
    std::size_t index() const;
    State state() const;
    std::int32_t alpha() const;
    float progress() const;
    // True once the end has run.
    bool ended() const;
    larkui::ImageTextPushButton& next_button() const;
    larkui::StaticText& caption() const;

private:
    // The next fragment; after the last one the whole page shows.
    void next_fragment();
    // Runs once: the pop, then the end callback.
    void end();

    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

// A new comics screen, owned by the caller.
std::unique_ptr<ComicsScreen> create_comics_screen(ScreenSystem& system, const std::string& images_folder,
                                                   const std::string& fragments_skin_path,
                                                   std::function<void()> end_callback);

}  // namespace tovre::varnok::gui
