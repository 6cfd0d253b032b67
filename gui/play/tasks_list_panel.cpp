/*
 * Builds and animates the in-game task list: each frame update_and_draw reads the game's task
 * list, asks it to refill, adds one element per newly shown task, moves every element up towards
 * its slot and fades it in or out, then draws it. Each element's picture comes from element_image,
 * which renders element_text for the play mode or, in the picture mode, fits and mirrors an object
 * picture via object_picture. The area fields x_, y_, width_ and height_ are shared state. The
 * first title render moves them down. read_area restores them once the action element is added,
 * and later elements slide to the new top.
 */
#include "gui/play/tasks_list_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/play_context.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/spots.h"
#include "logic/data/mask_data.h"
#include "logic/data/objs_data_reader.h"
#include "logic/game.h"
#include "logic/generation/necessary_objects_titles.h"
#include "logic/geometry.h"
#include "logic/play_params.h"
#include "logic/tasks_list.h"
#include "tovre/log.h"

namespace tovre::varnok::gui {

namespace lg = logic;

namespace {

// Outline thickness in pixels around object pictures: object_picture reserves it twice in each
// dimension of the cell, then passes it to create_contour.
larkui::ConfigValueReadOnly<unsigned> g_contour_width("game/@contour_width", 4u);
// Parsed by parse_rgb each time a contour is drawn, as three numbers separated by "; ".
larkui::ConfigValueReadOnly<std::string> g_task_contour_color("game/@task_contour_color", std::string("0; 0; 0"));
// When true, update_and_draw outlines the panel's current area in white each frame, before
// anything else.
larkui::ConfigValueReadOnly<bool> g_draw_control_rect("debug/@draw_control_rect", false);

// Each element the list takes, by its text (a picture task by its number).
const LogChannel& tasks_log() {
    static const LogChannel channel("Varnok.TasksList", log_information);
    return channel;
}

larkui::Skin& skin() {
    larkui::Skin* s = larkui::Skin::primary();
    // The constructor, read_area and every text lookup go through here, so the panel cannot be
    // built or labelled without a primary skin.
    if (!s) throw std::runtime_error("The task list needs the primary skin");
    return *s;
}

std::string text_of(const std::string& key) { return skin().text(key); }

Lark::Color rgb_color(const std::string& text) {
    const std::array<int32_t, 3> c = varnok::parse_rgb(text);
    // Alpha is fixed at 255, so skin colours are always opaque; fading is applied later through
    // the draw colour.
    return Lark::Color(c[0], c[1], c[2], 255);
}

// A text laid out in a column `width` wide, broken at blanks only (a word
// longer than the column stays whole), lines centred, rendered into an
// image of its own size plus `extra_width`.
boost::shared_ptr<Lark::MemoryImage> render_text(const std::string& text, int width, Lark::Font* font,
                                                 const Lark::Color& color, bool keep_numbers, int extra_width) {
    larkui::TextSpot spot;
    spot.set_position({0, 0});
    // Height 0 here, so that fit_box_to_text below sets the height from the laid-out lines.
    spot.set_size({width, 0});
    spot.set_wrap_mode(false);
    spot.set_color(color);
    spot.set_font(font);
    spot.set_line_centering(1);
    spot.set_text(text);
    spot.fit_box_to_text();
    // Only task elements ask for this; the title is rendered with keep_numbers false.
    if (keep_numbers) keep_number_together(spot, width);
    auto image = boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage());
    // At least 1x1, so an empty text still gives a picture that can be created and drawn.
    image->create(std::max(1, spot.width() + extra_width), std::max(1, spot.height()));
    image->clear();
    image->set_image_mode(true, true);
    Lark::Graphics g(image.get());
    spot.draw(g);
    return image;
}

// A copy of the picture mirrored left-right and/or upside-down.
boost::shared_ptr<Lark::MemoryImage> mirrored_copy(Lark::MemoryImage& source, bool left_right, bool upside_down) {
    // The copy is made even when nothing is mirrored, so the caller always gets a picture of its
    // own.
    auto copy = boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage(source));
    if (!left_right && !upside_down) return copy;
    const int w = source.get_width(), h = source.get_height();
    const uint32_t* from = source.get_bits();
    uint32_t* to = copy->get_bits();
    // Without pixel access the copy is returned unmirrored.
    if (!from || !to) return copy;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Example: with w = 4 and left_right set, destination x = 0 reads source x = 3 and x =
            // 3 reads x = 0.
            const int sx = left_right ? w - 1 - x : x, sy = upside_down ? h - 1 - y : y;
            to[y * w + x] = from[sy * w + sx];
        }
    // Needed after writing raw pixels through get_bits.
    copy->bits_changed();
    return copy;
}

}  // namespace

void keep_number_together(larkui::TextSpot& spot, int width) {
    const std::size_t start_lines = spot.lines().size();
    // A single line has nothing to join.
    if (start_lines < 2) return;
    // Each round adds a blank, so the text cannot grow without bound.
    for (std::size_t round = 0; round <= spot.text().size(); ++round) {
        const std::vector<std::string> lines = spot.lines();
        // Layout changed the number of lines since the start, so the result is kept as it is.
        if (lines.size() != start_lines) return;
        const std::string& before = lines[lines.size() - 2];
        const std::string& last = lines.back();
        // Example: "pairs left 1" / "2" qualifies, since it ends in a digit and the next line
        // begins with one. "left" / "12" does not, so the loop stops.
        if (before.empty() || last.empty() || !std::isdigit(static_cast<unsigned char>(before.back())) ||
            !std::isdigit(static_cast<unsigned char>(last.front())))
            return;
        // Where the second-to-last line ends in the text: the lines are the
        // text's pieces in order.
        std::string text = spot.text();
        std::size_t at = 0;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::size_t found = text.find(lines[i], at);
            // A line that cannot be matched in the text leaves the layout as it is.
            if (found == std::string::npos) return;
            at = found + lines[i].size();
        }
        std::size_t run = at;
        while (run > 0 && std::isdigit(static_cast<unsigned char>(text[run - 1]))) --run;
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(run), ' ');
        // Resetting the height to 0 lets fit_box_to_text measure the new text from scratch.
        spot.set_size({width, 0});
        spot.set_text(text);
        spot.fit_box_to_text();
        // The inserted blank stays in the text even when this check ends the loop.
        if (spot.lines().size() != start_lines) return;
    }
}

TasksListPanel::TasksListPanel(PlayContext* context, const std::string& node) : context_(context), node_(node) {
    larkui::Skin& s = skin();
    // Sets the area fields first. The title later shrinks them, and read_area is called again when
    // the action element appears.
    read_area();
    // Spacing and picture height within the sides a list picture may have.
    const int side = larkui::skin_picture_side_limit;
    // Example: with a limit of 1000, a skin value of 5000 becomes 1000. Negative values down to
    // -1000 are kept, which makes elements overlap.
    elements_interval_ = std::clamp(s.int_value(node, "elements_interval"), -side, side);
    image_height_ = std::clamp(s.int_value(node, "image_height"), 0, side);
    // Alpha units per second of dt, used both for fading in and for fading out.
    disappear_alpha_speed_ = s.float_value(node, "disappear_alpha_speed");
    // A done element is removed once its alpha falls to this value or below.
    disappear_alpha_value_ = s.float_value(node, "disappear_alpha_value");
    title_color_ = rgb_color(s.string_value(node, "title_color"));
    text_elements_color_ = rgb_color(s.string_value(node, "text_elements_color"));
    elements_font_ = s.node_font(node + "/elements_font");
    title_font_ = s.node_font(node + "/title_font");
    // Upward acceleration, top speed and braking deceleration used by the motion in
    // update_and_draw.
    acceleration_ = s.float_value(node + "/joining", "acceleration");
    speed_max_ = s.float_value(node + "/joining", "speed_max");
    back_acceleration_ = s.float_value(node + "/joining", "back_acceleration");
}

TasksListPanel::~TasksListPanel() = default;

lg::Game& TasksListPanel::game() { return context_->game(); }

void TasksListPanel::read_area() {
    larkui::Skin& s = skin();
    const math::Point2<int> p = s.position(node_);
    const math::Dimensions2<int> d = s.dimensions(node_);
    // The texts are pictures as wide as the list: a size beyond a picture's
    // limit is logged and leaves an empty list. A corner far beyond any
    // screen is drawn the same a little nearer, where the list's sums of
    // corner, sizes and pictures stay well inside the integer range.
    const auto size = larkui::skin_picture_size(node_, float(d.width), float(d.height));
    const int far = 64 * larkui::skin_picture_side_limit;
    x_ = std::clamp(p.x, -far, far);
    y_ = std::clamp(p.y, -far, far);
    width_ = size ? size->width : 0;
    height_ = size ? size->height : 0;
}

// An empty result means "no text". element_image then falls back to an object picture in the
// by-image mode, or to an empty image otherwise.
std::string TasksListPanel::element_text(int k) {
    lg::Game& g = game();
    const lg::TasksListPtr& list = g.tasks_list();
    if (!list) return {};
    // k = -1 is the action element; it names the list's necessary action.
    if (k == -1) return text_of("menu/actions/" + list->necessary_action().title_key);
    // Any other negative k becomes a huge index here, which fails the range checks below.
    const std::size_t i = static_cast<std::size_t>(k);
    // Each mode expects its own list type. If the dynamic_cast fails, the result is empty rather
    // than an error.
    switch (g.level_marking().play_params().play_mode()) {
    case lg::PlayMode::by_title:
        if (const auto* t = dynamic_cast<const lg::TasksListTitles*>(list.get()); t && i < t->titles().size())
            return text_of("menu/objs/" + t->titles()[i]);
        return {};
    case lg::PlayMode::search_pairs:
        if (const auto* t = dynamic_cast<const lg::TasksListPairs*>(list.get())) {
            if (t->task_mode() == 0 && i < t->titles().size()) return text_of("menu/objs/" + t->titles()[i] + "/pair");
            // Counter mode: the same "left" text plus the count for every k, e.g. a count of 3
            // appends "3".
            if (t->task_mode() == 1)
                return text_of("menu/game/interface/tasks_list/pairs/left") + std::to_string(t->pairs_left());
        }
        return {};
    case lg::PlayMode::search_differences:
        if (const auto* t = dynamic_cast<const lg::TasksListDifferences*>(list.get()))
            return text_of("menu/game/interface/tasks_list/differences/left") + std::to_string(t->differences_left());
        return {};
    case lg::PlayMode::by_keys:
        if (const auto* t = dynamic_cast<const lg::TasksListGroups*>(list.get()))
            if (const auto* group = t->group(k))
                return text_of("menu/groups/" + group->title) + " " + std::to_string(group->count);
        return {};
    default:
        return {};
    }
}

boost::shared_ptr<Lark::MemoryImage> TasksListPanel::object_picture(int k) {
    lg::Game& g = game();
    const auto* list = dynamic_cast<const lg::TasksListImages*>(g.tasks_list().get());
    // An empty pointer means no picture. That covers a list of another type or a k outside the
    // images.
    if (!list || k < 0 || static_cast<std::size_t>(k) >= list->images().size()) return {};
    const lg::ImageTask& task = list->images()[static_cast<std::size_t>(k)];
    const auto* generator =
        dynamic_cast<const lg::NecessaryObjectsImages*>(g.level_marking().play_params().necessary_objects().get());
    // Type 0 loads the plain object image and later gets a contour. Any other value is passed on
    // as a Representation.
    const int type = generator ? generator->image_type : 0;
    core::ObjsDataReader& reader = context_->objs_data_reader();
    boost::shared_ptr<Lark::MemoryImage> picture;
    try {
        picture = type == 0 ? reader.load_object_image(task.name, false)
                            : reader.load_representation_image(
                                  task.name, static_cast<lg::PresentationData::Representation>(type), false);
    } catch (const std::exception&) {
        // A load error is treated like a missing picture, and the task then shows no picture.
        picture.reset();
    }
    if (!picture || picture->get_width() <= 0 || picture->get_height() <= 0) return {};
    // Mirrored on a copy: the shared picture stays as loaded.
    const auto turned = mirrored_copy(*picture, task.mirror_horizontal, task.mirror_vertical);
    const float w = static_cast<float>(turned->get_width()), h = static_cast<float>(turned->get_height());
    const float c = std::fabs(std::cos(task.angle)), s = std::fabs(std::sin(task.angle));
    // Bounding box of the rotated picture. Example: w = 100, h = 50 and angle pi/2 give c of about
    // 0 and s = 1, so W = 50 and H = 100.
    const float W = c * w + s * h, H = c * h + s * w;
    auto rotated = boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage());
    // The extra pixel covers the fraction dropped by the integer cast.
    rotated->create(static_cast<int>(W) + 1, static_cast<int>(H) + 1);
    rotated->clear();
    rotated->set_image_mode(true, true);
    {
        Lark::Graphics rg(rotated.get());
        // The offsets centre the unrotated picture in the larger box, and it is rotated about its
        // own centre.
        rg.draw_image_rotated_at_float(turned.get(), (W - w) / 2, (H - h) / 2, task.angle, w / 2, h / 2);
    }
    // Fitting: a contour picture keeps a margin for its outline on every side.
    unsigned room = static_cast<unsigned>(std::max(0, width_));
    unsigned hh = static_cast<unsigned>(std::max(0, image_height_));
    const unsigned cw = g_contour_width.value();
    if (type == 0) {
        // Example: cw = 4 and width 200 leave 192 for the picture itself.
        room = room > 2 * cw ? room - 2 * cw : 0;
        hh = hh > 2 * cw ? hh - 2 * cw : 0;
    }
    const unsigned K = static_cast<unsigned>(rotated->get_width()), L = static_cast<unsigned>(rotated->get_height());
    // n is the width that keeps the aspect ratio at height hh. Example: K = 100, L = 50 and hh =
    // 40 give n = 80.
    unsigned n = L ? hh * K / L : 0;
    if (room < n) {
        // Too wide, so the height is scaled down to fit. Example: room = 60 and n = 80 give hh =
        // 40 * 60 / 80 = 30, and n becomes 60.
        hh = n ? hh * room / n : 0;
        n = room;
    }
    // A cell with no room gives no picture; element_image then returns an empty image.
    if (n == 0 || hh == 0) return {};
    auto element = boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage());
    element->create(static_cast<int>(n), static_cast<int>(hh));
    element->clear();
    element->set_image_mode(true, true);
    {
        Lark::Graphics eg(element.get());
        eg.draw_image_stretched(rotated.get(), Lark::IntRect(0, 0, static_cast<int>(n), static_cast<int>(hh)),
                                Lark::IntRect(0, 0, static_cast<int>(K), static_cast<int>(L)));
    }
    if (type == 0)
        element = core::create_contour(*element, 0.0f, varnok::parse_rgb(g_task_contour_color.value()),
                                       static_cast<int32_t>(cw));
    return element;
}

boost::shared_ptr<Lark::MemoryImage> TasksListPanel::element_image(int k, std::string& text) {
    text = element_text(k);
    // An element is 2 pixels wider than its text, so that no glyph is cut.
    if (!text.empty()) return render_text(text, width_, elements_font_, text_elements_color_, true, 2);
    // Pictures are only tried in the by-image mode and only when there is no text.
    if (game().level_marking().play_params().play_mode() == lg::PlayMode::by_image)
        if (auto picture = object_picture(k)) return picture;
    // Never a null pointer, so add_element and target_of can always read the height.
    return boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage());
}

void TasksListPanel::add_element(int k) {
    TaskElement e;
    e.task = k;
    // Stacks below the last element's current position, even if that element is still sliding. The
    // new element then moves up to its own slot.
    e.y = elements_.empty() ? static_cast<float>(y_)
                            : elements_.back().y + static_cast<float>(elements_.back().image->get_height()) +
                                  static_cast<float>(elements_interval_);
    // alpha keeps its default of 0, so the new element fades in.
    e.image = element_image(k, e.text);
    // The element is kept only if its bottom lies strictly above the area's bottom.
    if (e.y + static_cast<float>(e.image->get_height()) < static_cast<float>(y_ + height_)) {
        tasks_log().entry() << "the task list shows \"" << (e.text.empty() ? "task " + std::to_string(k) : e.text)
                            << "\"" << std::endl;
        elements_.push_back(std::move(e));
    } else if (k != -1) {
        // No room: the logic may show the task again later.
        if (const lg::TasksListPtr& list = game().tasks_list()) list->hide(k);
    }
}

// Returns the top of slot `place`. It starts at y_ and adds each earlier element's height plus the
// interval. Example: y_ = 100, heights 30 and 40 and interval 5 give slot 2 at 100 + 35 + 45 =
// 180.
float TasksListPanel::target_of(int place) {
    float t = static_cast<float>(y_);
    int i = 0;
    for (TaskElement& e : elements_) {
        if (i++ >= place) break;
        // Elements that are still fading out count here too, so a gap closes only when they are
        // erased.
        if (!e.image) e.image = element_image(e.task, e.text);
        t += static_cast<float>(e.image->get_height() + elements_interval_);
    }
    return t;
}

bool TasksListPanel::is_done(const TaskElement& e) {
    const lg::TasksListPtr& list = game().tasks_list();
    // The action element is done once the list is gone or its action is no longer set.
    if (e.task == -1) return !list || !list->necessary_action().is_set();
    return list && list->is_done(e.task);
}

void TasksListPanel::update_and_draw(Lark::Graphics& g, float dt) {
    if (g_draw_control_rect.value()) {
        g.push_state();
        g.set_color(Lark::Color(255, 255, 255));
        g.draw_rect(x_, y_, width_, height_);
        g.pop_state();
    }
    const lg::TasksListPtr list = game().tasks_list();
    if (!list) return;

    const std::string& title_key = game().level_marking().play_params().tasks_list_title_key();
    // The title is rendered once, the first frame its key is non-empty. Moving y_ down and
    // shrinking height_ puts the elements under it.
    if (!title_ && !title_key.empty()) {
        title_ = render_text(text_of(title_key), width_, title_font_, title_color_, false, 0);
        y_ += title_->get_height();
        height_ -= title_->get_height();
    }
    const auto has_action_element = [&] {
        return std::any_of(elements_.begin(), elements_.end(), [](const TaskElement& e) { return e.task == -1; });
    };
    // Drawn above y_ only while there are elements or remaining tasks and no action element.
    if (title_ && (!elements_.empty() || list->remaining_count() > 0) && !has_action_element())
        g.draw_image(title_.get(), x_ + (width_ - title_->get_width()) / 2, y_ - title_->get_height());

    // Refill only when everything has settled and nothing fades out.
    const bool settled =
        std::all_of(elements_.begin(), elements_.end(), [](const TaskElement& e) { return e.speed == 0.0f; });
    const bool none_done =
        std::none_of(elements_.begin(), elements_.end(), [&](const TaskElement& e) { return is_done(e); });
    if (settled && none_done) list->mark_dirty();
    // The set is copied before add_element runs, because add_element may hide tasks in the list.
    const lg::TasksList::TaskSet shown = list->shown_tasks();
    for (int32_t k : shown)
        if (std::none_of(elements_.begin(), elements_.end(), [k](const TaskElement& e) { return e.task == k; }))
            add_element(k);
    if (list->remaining_count() == 0 && list->necessary_action().is_set() && !has_action_element()) {
        add_element(-1);
        // The action stands alone: the title's room is given back.
        read_area();
    }

    // place counts only the elements kept this frame, so an erased element's slot goes to the one
    // after it.
    int place = 0;
    for (auto it = elements_.begin(); it != elements_.end();) {
        TaskElement& e = *it;
        const bool done = is_done(e);
        if (done) {
            // Fades by dt * disappear_alpha_speed_ per frame, and is erased once alpha falls to
            // the threshold or below.
            e.alpha -= dt * disappear_alpha_speed_;
            if (e.alpha <= disappear_alpha_value_) {
                it = elements_.erase(it);
                continue;
            }
        } else if (e.alpha < 255.0f) {
            e.alpha = std::min(e.alpha + dt * disappear_alpha_speed_, 255.0f);
        }
        // Motion is upward only. d > 0 means the element is below its slot. d < 0 passes the
        // landing check at once, so an element above its slot snaps to it.
        const float t = target_of(place);
        const float d = e.y - t;
        if (d != 0.0f) {
            // Braking time and distance. Without braking (back_acceleration
            // 0 or below) no distance is short enough to brake in: the
            // element speeds up until it reaches its place.
            const float s = back_acceleration_ > 0.0f ? e.speed / back_acceleration_ : 0.0f;
            // Braking distance v * s - a * s^2 / 2 = v^2 / (2a). Example: speed 200 and
            // back_acceleration 400 give s = 0.5 and b = 50.
            const float b = e.speed * s - s * back_acceleration_ * s * 0.5f;
            if (back_acceleration_ > 0.0f && std::fabs(d) <= b) {
                e.speed -= dt * back_acceleration_;
                // b / s equals half the speed before this step, so the element keeps creeping on
                // (200 gives 100) instead of stopping short.
                if (e.speed <= 0.0f) e.speed = b / s;
            } else {
                // Accelerates up to speed_max_ while the remaining distance is longer than the
                // braking distance.
                e.speed = std::min(e.speed + dt * acceleration_, speed_max_);
            }
            // Reaching or passing the slot this step lands the element exactly on it. Speed 0 then
            // counts as settled for the refill check.
            if (dt * e.speed >= d) {
                e.y = t;
                e.speed = 0.0f;
            } else {
                e.y -= dt * e.speed;
            }
        }
        draw_element(g, e);
        ++it;
        ++place;
    }
}

void TasksListPanel::draw_element(Lark::Graphics& g, TaskElement& e) {
    if (!is_done(e)) {
        // Only tasks not yet done are re-rendered, when the text changed, so a done element fades
        // out with its last picture.
        if (!e.image || element_text(e.task) != e.text) e.image = element_image(e.task, e.text);
    }
    // Empty pictures, such as those of tasks with neither text nor picture, are skipped.
    if (!e.image || e.image->get_width() <= 0) return;
    // Centred horizontally in the area.
    const float left = static_cast<float>(x_) + static_cast<float>(width_ - e.image->get_width()) * 0.5f;
    g.push_state();
    if (e.alpha < 255.0f) {
        // The colour modulates the picture whatever the caller's tint setting.
        g.set_tint_images(true);
        g.set_draw_mode(0);
        g.set_color(Lark::Color(255, 255, 255, static_cast<int>(std::max(0.0f, e.alpha))));
    } else {
        g.set_tint_images(false);
    }
    // At rest the element is drawn at whole pixels; while moving it is drawn at its fractional
    // position.
    if (e.speed == 0.0f)
        g.draw_image(e.image.get(), static_cast<int>(left), static_cast<int>(e.y));
    else
        g.draw_image_at_float(e.image.get(), left, e.y);
    g.pop_state();
}

}  // namespace tovre::varnok::gui
