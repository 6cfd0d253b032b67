/*
 * Plays a picture story. The constructor loads the pictures "image0", "image1" and so on from a
 * folder, stopping at the first missing number, and gives each one a panel rectangle and a caption
 * from the skin. Each picture is first shown centred while its caption types out and it fades in,
 * then moves into its panel, and then the next picture begins; after the last one, the whole page
 * stays on show. The next button advances this cycle, on_calculate drives it each frame, and end()
 * queues the pop and calls the end callback once.
 */
#include "gui/campaign/comics_screen.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/screen_system.h"
#include "larkui/buttons.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/spots.h"
#include "larkui/statics.h"
#include "tovre/file.h"
#include "tovre/log.h"
#include "tovre/profiler.h"
#include "tovre/math/float_to_int.h"
#include "tovre/math/saturating_sum.h"

namespace tovre::varnok::gui {

namespace {

// When set, start_push_effect ends the story as soon as the screen is pushed.
larkui::ConfigValueReadOnly<bool> g_skip_comics("debug/@skip_comics", false);

const std::string kComicsNode = "menu/comics";

const LogChannel& comics_log() {
    static const LogChannel channel("Varnok.Comics", log_error);
    return channel;
}

// The story's course, for whoever follows it in the log.
const LogChannel& story_log() {
    // Same channel name as comics_log, but at information level, so the story's course can be
    // logged apart from its errors.
    static const LogChannel channel("Varnok.Comics", log_information);
    return channel;
}

// The stories live in folders named by the campaign file: a name that could
// leave the data tree is refused.
bool safe_folder(const std::string& folder) {
    // A name containing a colon is refused as well as one that is_safe_path_name rejects.
    return tovre::is_safe_path_name(folder) && folder.find(':') == std::string::npos;
}

}  // namespace

struct ComicsScreen::Impl_ {
    explicit Impl_(ComicsScreen& screen) : next(&screen.control(), kComicsNode + "/next"), caption(&screen.control(), kComicsNode + "/text") {}

    larkui::ImageTextPushButton next;
    larkui::StaticText caption;
    std::vector<Fragment> fragments;
    // The picture now in play; the pictures before it are already placed in their panels.
    std::size_t index = 0;
    State state = typing;
    // Fade of the centred picture, from 0 to 255.
    std::int32_t alpha = 0;
    // How far the move into the panel has gone; it runs from 0, and reaching 1 moves on.
    float progress = 0.0f;
    std::function<void()> end_callback;
    // Top edge of the centred picture.
    int position_y = 0;
    // Set by the first end(), so later calls do nothing.
    bool ended = false;
    std::string folder;
};

std::unique_ptr<ComicsScreen> create_comics_screen(ScreenSystem& system, const std::string& images_folder,
                                                   const std::string& fragments_skin_path,
                                                   std::function<void()> end_callback) {
    return std::make_unique<ComicsScreen>(system, images_folder, fragments_skin_path, std::move(end_callback));
}

ComicsScreen::ComicsScreen(ScreenSystem& system, const std::string& images_folder,
                           const std::string& fragments_skin_path, std::function<void()> end_callback)
    : BasicScreen(system, kComicsNode) {
    ProfileScope scope("ComicsScreen::ComicsScreen()");
    impl_ = std::make_unique<Impl_>(*this);
    Impl_& m = *impl_;
    m.end_callback = std::move(end_callback);
    m.folder = images_folder;
    // A skin node without a size takes the whole screen.
    if (control().dimensions() == larkui::IntSize{0, 0}) control().set_dimensions(larkui::screen_size());
    m.next.set_on_click([this] { on_next(); });

    larkui::Skin* skin = larkui::Skin::primary();
    larkui::Skin* common = larkui::Skin::secondary();
    m.caption.text_spot().set_line_centering(1);
    if (common && common->has_value(kComicsNode + "/text", "char_appear_speed")) {
        const float speed = common->float_value(kComicsNode + "/text", "char_appear_speed");
        // Typing starts with 1/speed as its second argument, so a speed of 20 gives 0.05. With no
        // value, or a speed of zero or less, typing is never started.
        if (speed > 0.0f) m.caption.start_typing(1, 1.0f / speed);
    }
    if (common && common->has_value(kComicsNode, "position_y")) m.position_y = common->int_value(kComicsNode, "position_y");

    // With no primary skin or a refused folder, the story stays empty and start_push_effect ends
    // it at once.
    if (!skin) return;
    if (!safe_folder(images_folder)) {
        comics_log().entry() << "Refused the comics folder \"" << images_folder << "\"" << std::endl;
        return;
    }
    for (int i = 0;; ++i) {
        const std::string number = std::to_string(i);
        Fragment f;
        // The story ends at the first number without a picture: that one is
        // looked for quietly (a missing file there is no fault). A picture
        // that is there but cannot be read is logged by the skin.
        const std::string picture = images_folder + "/image" + number;
        if (!skin->has_image_file(picture)) break;
        f.image = skin->image_ptr(picture, true);
        // Only fragments with a readable image are stored, which the drawing code relies on.
        if (!f.image) break;
        const std::string panel = fragments_skin_path + "/fragment" + number;
        // Without a secondary skin, the panel rectangle keeps Fragment's own initial values.
        if (common) {
            const math::Point2<int> at = common->position(panel);
            const math::Dimensions2<int> size = common->dimensions(panel);
            f.x0 = at.x;
            f.y0 = at.y;
            // Skin numbers: an edge beyond the int range stops at its limit.
            f.x1 = tovre::math::saturating_sum(at.x, size.width);
            f.y1 = tovre::math::saturating_sum(at.y, size.height);
        }
        f.caption = skin->text(fragments_skin_path + "/@text" + number);
        m.fragments.push_back(std::move(f));
    }
    story_log().entry() << "comics " << images_folder << ": " << m.fragments.size() << " pictures" << std::endl;
    // The first picture starts typing as soon as the screen is built.
    if (!m.fragments.empty()) show_fragment(0);
}

ComicsScreen::~ComicsScreen() = default;

const std::vector<ComicsScreen::Fragment>& ComicsScreen::fragments() const { return impl_->fragments; }
std::size_t ComicsScreen::index() const { return impl_->index; }
ComicsScreen::State ComicsScreen::state() const { return impl_->state; }
std::int32_t ComicsScreen::alpha() const { return impl_->alpha; }
float ComicsScreen::progress() const { return impl_->progress; }
bool ComicsScreen::ended() const { return impl_->ended; }
larkui::ImageTextPushButton& ComicsScreen::next_button() const { return impl_->next; }
larkui::StaticText& ComicsScreen::caption() const { return impl_->caption; }

void ComicsScreen::show_fragment(std::size_t index) {
    Impl_& m = *impl_;
    // An index past the end is ignored. Otherwise the picture restarts at typing with its fade at
    // 0, and the caption is resized from the skin.
    if (index >= m.fragments.size()) return;
    m.index = index;
    m.state = typing;
    m.alpha = 0;
    if (larkui::Skin* skin = larkui::Skin::primary()) m.caption.set_dimensions(skin->dimensions(kComicsNode + "/text"));
    m.caption.set_text(m.fragments[index].caption);
    story_log().entry() << "comics " << m.folder << ": picture " << index << std::endl;
}

void ComicsScreen::on_next() {
    Impl_& m = *impl_;
    switch (m.state) {
    // A click while typing skips straight to the move, even if the caption has not finished.
    case typing:
        m.state = moving;
        m.progress = 0.0f;
        break;
    // A click during the move drops the rest of the animation and starts the next picture.
    case moving:
        next_fragment();
        break;
    case done:
        end();
        break;
    }
}

void ComicsScreen::next_fragment() {
    Impl_& m = *impl_;
    // With three pictures, index 2 has no successor, so the state becomes done and the whole page
    // shows.
    if (m.index + 1 < m.fragments.size()) {
        show_fragment(m.index + 1);
        return;
    }
    m.state = done;
    story_log().entry() << "comics " << m.folder << ": the page is complete" << std::endl;
}

void ComicsScreen::end() {
    Impl_& m = *impl_;
    // A second "next" after the end would pop the screen below as well.
    if (m.ended) return;
    // The flag is set before the pop is queued and before the callback runs, so a call made from
    // inside them returns early.
    m.ended = true;
    story_log().entry() << "comics " << m.folder << ": ended" << std::endl;
    reset_profile();
    m.state = done;
    system().queue_pop_screen();
    if (m.end_callback) m.end_callback();
}

void ComicsScreen::start_push_effect() {
    BasicScreen::start_push_effect();
    // A story with no pictures, or the debug flag, ends the screen as soon as it is pushed.
    if (impl_->fragments.empty() || g_skip_comics.value()) end();
}

void ComicsScreen::on_calculate() {
    ProfileScope scope("ComicsScreen::on_calculate()");
    BasicScreen::on_calculate();
    Impl_& m = *impl_;
    // Frame time converted to seconds, e.g. 16 ms gives 0.016.
    const float dt = float(screen_system().frame_time_ms()) * 0.001f;
    switch (m.state) {
    case typing:
        m.caption.set_shown(true);
        m.caption.advance_typing(dt);
        // The fade grows by 2 per frame whatever the frame time, so it reaches full in 128 frames.
        m.alpha = std::min(255, m.alpha + 2);
        break;
    case moving:
        m.caption.set_shown(false);
        // The move speeds up as it goes. From 0 with dt 0.016, the first frame gives 0.0086, and
        // each later frame multiplies by 1.075 and adds again until 1 is reached.
        m.progress = m.progress * 1.075f + dt * 0.5375f;
        if (m.progress >= 1.0f) next_fragment();
        break;
    case done:
        m.caption.set_shown(false);
        break;
    }
}

void ComicsScreen::on_screen_control_draw(Lark::Graphics& g) {
    ProfileScope scope("ComicsScreen::on_screen_control_draw");
    Impl_& m = *impl_;
    const larkui::IntSize screen = size();
    g.push_state();
    g.set_color(Lark::Color(0, 0, 0, 255));
    g.fill_rect(0, 0, screen.width, screen.height);

    // While picture 2 is in play, panels 0 and 1 are drawn; once the state is done, every panel is
    // drawn.
    const std::size_t panels = m.state == done ? m.fragments.size() : std::min(m.index, m.fragments.size());
    for (std::size_t i = 0; i < panels; ++i) {
        const Fragment& f = m.fragments[i];
        Lark::MemoryImage* image = f.image.get();
        g.draw_image_stretched(image, Lark::IntRect(f.x0, f.y0, f.x1 - f.x0, f.y1 - f.y0),
                               Lark::IntRect(0, 0, image->get_width(), image->get_height()));
    }
    // Half-transparent black dims the placed panels behind the picture in play.
    if (m.state != done) {
        g.set_color(Lark::Color(0, 0, 0, 128));
        g.fill_rect(0, 0, screen.width, screen.height);
    }
    if (m.state != done && m.index < m.fragments.size()) {
        const Fragment& f = m.fragments[m.index];
        Lark::MemoryImage* image = f.image.get();
        const int w = image->get_width(), h = image->get_height();
        // The picture is centred across the screen, with its top at position_y and its natural
        // size.
        const int x = (screen.width - w) / 2;
        // While typing, the picture is tinted with the fade alpha, so it fades in.
        if (m.state == typing) {
            g.set_tint_images(true);
            g.set_color(Lark::Color(255, 255, 255, m.alpha));
            g.draw_image(image, x, m.position_y);
        } else {
            const float p = m.progress;
            // Blends from the centred rectangle to the panel rectangle, saturating to the int
            // range. With x 100, a panel x0 of 300 and p 0.5, the left edge is 200.
            auto between = [p](float from, float to) { return tovre::math::saturating_int<int>(from + p * (to - from)); };
            const Lark::IntRect rect(between(float(x), float(f.x0)), between(float(m.position_y), float(f.y0)),
                                     between(float(w), float(f.x1 - f.x0)), between(float(h), float(f.y1 - f.y0)));
            g.draw_image_stretched(image, rect, Lark::IntRect(0, 0, w, h));
        }
    }
    g.pop_state();
}

}  // namespace tovre::varnok::gui
