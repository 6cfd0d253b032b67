/*
 * Builds and runs the menu's animated scenery from the skin's "menu/main" node and the image
 * cache. The constructor reads every part once (lamps, owl, spider, title stars, water, fog and
 * the two corner pictures), then update advances each part's clock and draw paints them back to
 * front. Owl, spider and stars keep their own elapsed time and next random event, so everything
 * depends on update being given the true step length. step_menu_scenery is the shared driver: it
 * builds the scenery lazily and updates it every frame.
 */
#include "gui/menus/menu_scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/basic_screen.h"
#include "gui/app/images_cache.h"
#include "gui/app/movable_animation_spot.h"
#include "gui/app/screen_system.h"
#include "tovre/exception.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "tovre/math/parse_point.h"
#include "tovre/math/random_float.h"
#include "tovre/random.h"
#include "tovre/math/float_to_int.h"
#include "tovre/math/saturating_sum.h"

namespace tovre::varnok::gui {

namespace {

// Screen size used only by draw, to pin the bridge cart to the bottom-left corner and the tree to
// the bottom-right one; defaults 800 by 600.
larkui::ConfigValueReadOnly<int> g_scenery_screen_lx("screen/@lx", 800);
larkui::ConfigValueReadOnly<int> g_scenery_screen_ly("screen/@ly", 600);

// Root of every skin node read here; each part's node is this plus a suffix.
const std::string kSceneryNode = "menu/main";

const char* const kWater = "data\\Gui\\Effects\\MainMenu\\water";
const char* const kFog = "data\\Gui\\Effects\\MainMenu\\fog";
const char* const kLampGlow = "data\\Gui\\Effects\\MainMenu\\lamp_lighting";
const char* const kOwlEyes = "data\\Gui\\Effects\\MainMenu\\owl_eyes";
const char* const kSpiderImages[3] = {"data\\Gui\\Effects\\MainMenu\\spider_normal",
                                      "data\\Gui\\Effects\\MainMenu\\spider_up",
                                      "data\\Gui\\Effects\\MainMenu\\spider_down"};
const char* const kSpiderWeb = "data\\Gui\\Effects\\MainMenu\\spider_web";
const char* const kTitleStar = "data\\Gui\\Effects\\MainMenu\\title_star";
const char* const kTree = "data\\Gui\\Effects\\MainMenu\\tree";
const char* const kBridgeCar = "data\\Gui\\Effects\\MainMenu\\bridge_car";

// Every build step and each star update goes through this, so without a primary skin the
// constructor throws; decode_pictures_ahead instead returns quietly.
larkui::Skin& scenery_skin() {
    larkui::Skin* s = larkui::Skin::primary();
    if (!s) TOVRE_THROW_RUNTIME_ERROR("MenuScenery: there is no skin");
    return *s;
}

// A strip whose cels are stacked in `rows` rows; null when the picture
// does not load (the skin logs that once per run; the scenery leaves that
// part out).
Lark::MemoryImage* strip(core::ImagesCache& cache, const char* path, int rows) {
    // Rows of zero or less become one row; the column count is kept as loaded.
    Lark::MemoryImage* image = cache.skin_image(path).get();
    if (image) image->set_cel_layout(std::max(rows, 1), image->get_cel_columns());
    return image;
}

// A looped strip animation read from a node's animation_rows,
// animation_time and position.
void loop_strip(larkui::AnimationSpot& spot, core::ImagesCache& cache, const char* path, const std::string& node) {
    // Sets image, duration, looping and position but does not start the spot; the caller calls
    // play.
    larkui::Skin& s = scenery_skin();
    spot.set_image(strip(cache, path, s.int_value(node, "animation_rows")));
    spot.set_duration(s.float_value(node, "animation_time"));
    spot.set_looped(true);
    spot.set_position(s.position(node));
}

// The node's "animation_interval" string parsed as a point: x is the shortest and y the longest
// wait, in seconds, between random events.
math::Point2f interval(const std::string& node) {
    return parse_point2f(scenery_skin().string_value(node, "animation_interval"));
}

}  // namespace

// False when there is no image host at all.
bool scenery_stars_enabled() {
    const Lark::ImageHost* host = Lark::get_image_host();
    return host && host->is_3d_active();
}

// Frame time arrives in milliseconds: 33 ms becomes 0.033 s. A scenery built here is also updated
// in the same step, with the full frame time.
bool step_menu_scenery(BasicScreen& screen, std::unique_ptr<MenuScenery>& scenery, core::ImagesCache& images) {
    const float seconds = float(screen.screen_system().frame_time_ms()) * 0.001f;
    bool built = false;
    if (!scenery && screen.is_enabled() && screen.is_top() && screen.system().no_pending_actions()) {
        scenery = std::make_unique<MenuScenery>(images);
        built = true;
    }
    if (scenery) scenery->update(seconds, screen.screen_system().mouse_position(), scenery_stars_enabled());
    return built;
}

// State values double as image indices (resting 0 normal, climbing 1 up, descending 2 down); a
// running twitch overrides them through its sequence.
Lark::MemoryImage* MenuScenery::Spider::shown_image() const {
    const int index = twitch_step != -1 ? twitch_sequence[twitch_step] : state;
    return images[index].get();
}

void MenuScenery::decode_pictures_ahead() {
    larkui::Skin* s = larkui::Skin::primary();
    if (!s) return;
    // In the order the scenery reads them.
    for (const char* path : {kLampGlow, kOwlEyes, kSpiderImages[0], kSpiderImages[1], kSpiderImages[2], kSpiderWeb,
                             kBridgeCar, kTree, kWater, kFog, kTitleStar})
        s->decode_ahead(path);
}

// The star emitter is fixed here rather than read from the skin: a flat line from x 100 to x 150
// at y 100, split into four weighted bands.
MenuScenery::MenuScenery(core::ImagesCache& cache) : cache_(cache) {
    build_lamps();
    build_owl();
    build_spider();
    stars_.enabled = true;
    StarEmitter emitter;
    emitter.outline = {{100.0f, 100.0f}, {150.0f, 100.0f}};
    emitter.weights = {4.0f, 4.8f, 4.8f, 4.0f};
    stars_.emitters.push_back(std::move(emitter));
    // Either picture may be null when it fails to load; draw checks both.
    bridge_car_ = cache_.skin_image(kBridgeCar);
    tree_ = cache_.skin_image(kTree);

    loop_strip(water_, cache_, kWater, kSceneryNode + "/effects/water");
    water_.play();
    const std::string fog = kSceneryNode + "/effects/fog";
    loop_strip(fog_, cache_, kFog, fog);
    // Fog is drawn additively only when the skin asks for it.
    if (scenery_skin().bool_value(fog, "additive_draw_mode")) fog_.set_additive();
    fog_.play();
}

MenuScenery::~MenuScenery() = default;

// Without the glow picture no lamp is built at all.
void MenuScenery::build_lamps() {
    larkui::Skin& s = scenery_skin();
    const std::string animation = kSceneryNode + "/effects/lamps/animation";
    Lark::MemoryImage* glow = strip(cache_, kLampGlow, s.int_value(animation, "rows"));
    if (!glow) return;
    const float duration = s.float_value(animation, "time");
    const int cel_w = glow->get_cel_width(), cel_h = glow->get_cel_height();
    // Reads lamp0, lamp1, … and stops at the first index with no "position", so a gap ends the
    // list: lamp0, lamp1, lamp3 gives two lamps.
    for (int i = 0;; ++i) {
        const std::string node = kSceneryNode + "/effects/lamps/lamp" + std::to_string(i);
        if (!s.has_value(node, "position")) break;
        const float scale = s.float_value(node, "scale");
        // The scale comes from the skin: a copy of a size no screen needs
        // (or a negative one) is logged and left out.
        const auto size = larkui::skin_picture_size(node, float(cel_w) * scale, float(cel_h) * scale);
        if (!size) continue;
        const int w = size->width, h = size->height;
        auto copy = boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage());
        copy->create(w, h);
        const Lark::IntRect whole(0, 0, w, h);
        // Scale also sets brightness: 0.5 gives an alpha near 128, scales of 1 or more give 255
        // and negative ones 0.
        const int alpha = std::clamp(tovre::math::saturating_int<int>(scale * 255.0f), 0, 255);
        copy->draw_image_stretched(glow, whole, glow->get_cel_rect(0), whole, Lark::Color(255, 255, 255, alpha),
                                   Lark::DRAWMODE_NORMAL, false);
        // The smooth stretch copies the pixels as they are: the dimming by
        // the lamp's scale goes into the copy's alpha here.
        uint32_t* bits = copy->get_bits();
        for (std::size_t p = 0, n = std::size_t(w) * std::size_t(h); p < n; ++p) {
            // Rounds to nearest: source alpha 255 with lamp alpha 128 gives (32640 + 127) / 255 =
            // 128; colour bits are kept unchanged.
            const uint32_t a = ((bits[p] >> 24) * uint32_t(alpha) + 127) / 255;
            bits[p] = (bits[p] & 0x00FFFFFFu) | (a << 24);
        }
        // Called after the pixels were written directly through get_bits.
        copy->bits_changed();
        auto spot = std::make_shared<larkui::AnimationSpot>();
        spot->set_image(copy.get());
        spot->set_duration(duration);
        spot->set_looped(true);
        spot->set_additive();
        // The skin position is the lamp's centre: centre (400, 300) with a 64×32 copy puts the
        // spot at (368, 284).
        const math::Point2<int> centre = s.position(node);
        spot->set_position({tovre::math::saturating_difference(centre.x, copy->get_width() / 2),
                            tovre::math::saturating_difference(centre.y, copy->get_height() / 2)});
        spot->play();
        // The Lamp keeps the copy alive, since the spot was given only its raw pointer.
        lamps_.push_back({spot, copy});
    }
}

// The owl spot is neither looped nor started here; it first plays when elapsed reaches next_blink.
void MenuScenery::build_owl() {
    larkui::Skin& s = scenery_skin();
    const std::string node = kSceneryNode + "/effects/owl";
    owl_.spot.set_image(strip(cache_, kOwlEyes, s.int_value(node, "animation_rows")));
    owl_.spot.set_duration(s.float_value(node, "animation_time"));
    owl_.spot.set_position(s.position(node));
    const math::Point2f range = interval(node);
    owl_.interval_min = range.x;
    owl_.interval_max = range.y;
    owl_.elapsed = 0.0f;
    owl_.next_blink = math::random_float(range.x, range.y) + owl_.elapsed;
}

// home is the skin position and the lowest point the spider moves back down to; speed is in pixels
// per second.
void MenuScenery::build_spider() {
    larkui::Skin& s = scenery_skin();
    const std::string node = kSceneryNode + "/effects/spider/spider";
    for (int i = 0; i < 3; ++i) spider_.images[i] = cache_.skin_image(kSpiderImages[i]);
    spider_.state = Spider::resting;
    spider_.spot.set_image(spider_.images[0].get());
    spider_.spot.set_position(s.position(node));
    spider_.spot.set_looped(true);
    spider_.spot.play();
    spider_.home = spider_.spot.position();
    spider_.speed = s.float_value(node, "speed");
    const math::Point2f range = interval(node);
    spider_.interval_min = range.x;
    spider_.interval_max = range.y;
    spider_.twitch_step_duration = s.float_value(node, "animation_dt");
    spider_.elapsed = 0.0f;
    spider_.next_twitch = math::random_float(range.x, range.y) + spider_.elapsed;
    spider_.twitch_step = -1;

    Lark::MemoryImage* web = cache_.skin_image(kSpiderWeb).get();
    spider_.web.set_image(web);
    spider_.web.set_position(s.position(kSceneryNode + "/effects/spider/spider_web"));
    // The web starts at full picture size; update_spider shortens its height as the spider climbs.
    if (web) spider_.web.set_size({web->get_width(), web->get_height()});
}

// While stars are disabled their emitters are not updated, so live stars freeze and are hidden,
// then resume when enabled again.
void MenuScenery::update(float seconds, const math::Point2<int>& pointer, bool stars_enabled) {
    for (Lamp& lamp : lamps_) lamp.spot->update(seconds);
    water_.update(seconds);
    fog_.update(seconds);
    update_owl(seconds);
    update_spider(seconds, pointer);
    stars_.enabled = stars_enabled;
    if (stars_enabled)
        for (StarEmitter& emitter : stars_.emitters) update_emitter(emitter, seconds);
}

// elapsed keeps growing; each blink rewinds the one-shot spot and schedules the next one a random
// wait later.
void MenuScenery::update_owl(float seconds) {
    owl_.elapsed += seconds;
    if (owl_.elapsed >= owl_.next_blink) {
        owl_.spot.set_time(0.0f);
        owl_.spot.play();
        owl_.next_blink = owl_.elapsed + math::random_float(owl_.interval_min, owl_.interval_max);
    }
    owl_.spot.update(seconds);
}

void MenuScenery::update_spider(float seconds, const math::Point2<int>& pointer) {
    Spider& sp = spider_;
    larkui::AnimationSpot& spot = sp.spot;
    const int x1 = spot.left(), y1 = spot.top();
    const int x2 = x1 + spot.width(), y2 = y1 + spot.height();
    // top is the highest the spider may climb: three quarters of the web's height above home, e.g.
    // home.y 200 with a 100-pixel web gives 125.
    const int h = y2 - y1;
    float y = spot.float_position().y;
    const float thread = float(sp.web.image() ? sp.web.image()->get_height() : 0);
    const float top = float(sp.home.y) - 0.75f * thread;
    const int mx = pointer.x, my = pointer.y;

    sp.elapsed += seconds;
    // A pointer inside the spider cancels any twitch and picks a direction. In the upper half it
    // climbs unless it is already more than h plus the pointer's depth above home: h 40, pointer
    // 10 px down, at home gives 50 < 0, false, so it climbs.
    if (x1 <= mx && mx < x2 && y1 <= my && my < y2) {
        sp.twitch_step = -1;
        if (y2 - my > h / 2)
            sp.state = float(h + (my - y1)) < float(sp.home.y) - y ? Spider::descending : Spider::climbing;
        else
            sp.state = float(h + (y2 - my)) < y - top ? Spider::climbing : Spider::descending;
    } else if (sp.state != Spider::resting) {
        // The spot may lie at the ends of the int range (its position is a
        // skin value): the centre and the distances in 64 bits, each
        // distance capped at 2^31, beyond any spot's height.
        const int64_t cx = (int64_t(x1) + x2) / 2, cy = (int64_t(y1) + y2) / 2;
        const auto axis = [](int64_t d) { return uint64_t(std::min<int64_t>(d < 0 ? -d : d, int64_t(1) << 31)); };
        const uint64_t dx = axis(cx - mx), dy = axis(cy - my);
        // Once moving, it keeps going until the pointer is more than the spot's height from its
        // centre; then it rests and its next twitch is rescheduled.
        if (dx * dx + dy * dy > uint64_t(int64_t(h) * h)) {
            sp.state = Spider::resting;
            sp.next_twitch = sp.elapsed + math::random_float(sp.interval_min, sp.interval_max);
        }
    }
    // A twitch can start in any state; it runs twitch_length image steps.
    if (sp.elapsed >= sp.next_twitch) {
        sp.twitch_step = 0;
        sp.next_twitch_step = sp.elapsed + sp.twitch_step_duration;
        sp.next_twitch = sp.elapsed + math::random_float(sp.interval_min, sp.interval_max);
    }
    // Steps advance at most one per update, so with a step duration of 0.1 s a twitch lasts about
    // 0.5 s before returning to -1.
    if (sp.twitch_step != -1 && sp.elapsed >= sp.next_twitch_step) {
        if (++sp.twitch_step == Spider::twitch_length) sp.twitch_step = -1;
        else sp.next_twitch_step = sp.elapsed + sp.twitch_step_duration;
    }
    spot.set_image(sp.shown_image());

    // Climbing stops at top and descending at home; a resting spider stays where it is.
    if (sp.state == Spider::climbing) y = std::max(y - sp.speed * seconds, top);
    else if (sp.state == Spider::descending) y = std::min(y + sp.speed * seconds, float(sp.home.y));
    spot.set_float_position(float(x1), y);
    // The web shrinks by how far the spider has climbed: a 100-pixel thread with the spider 30
    // above home leaves 70.
    sp.web.set_size({sp.web.width(), int(thread) - std::clamp(tovre::math::saturating_int<int>(float(sp.home.y) - y), 0, int(thread))});
}

void MenuScenery::update_emitter(StarEmitter& emitter, float seconds) {
    // Stars that have stopped playing are removed before any new ones spawn.
    for (auto it = emitter.stars.begin(); it != emitter.stars.end();) {
        (*it)->update(seconds);
        if ((*it)->is_playing()) ++it;
        else it = emitter.stars.erase(it);
    }
    larkui::Skin& s = scenery_skin();
    const std::string node = kSceneryNode + "/effects/title/star";
    Lark::MemoryImage* image = strip(cache_, kTitleStar, s.int_value(node, "animation_rows"));
    const float duration = s.float_value(node, "animation_time");

    const std::vector<math::Point2f>& outline = emitter.outline;
    // Pruning still happens when the star picture is missing or the outline or weights cannot
    // place a star.
    if (!image || outline.size() < 2 || emitter.weights.empty()) return;
    const float first_x = outline.front().x, last_x = outline.back().x;
    const int weights = int(emitter.weights.size());
    // About 100 stars per second, but fractions are dropped, not carried: 0.033 s spawns 3 and
    // steps under 10 ms spawn none.
    const int count = int(std::trunc(seconds * 100.0f));
    for (int n = 0; n < count; ++n) {
        const float t = float(tovre::rand()) / float(tovre::random_max);
        // k runs from 0 to weights − 2, reaching the last weight only when t is exactly 1. rise is
        // band width times weight: width 50 over 4 bands with weight 4.8 gives 60 pixels.
        const int k = int(std::trunc(float(weights - 1) * t));
        const float rise = (last_x - first_x) / float(weights) * emitter.weights[size_t(k)];
        const float x = first_x + (last_x - first_x) * t;
        std::size_t lo = 0, hi = outline.size() - 1;
        // Narrows to the outline segment containing x; with two points the loop is skipped and lo
        // 0, hi 1 pick the only segment.
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            if (x < outline[mid].x) hi = mid;
            else lo = mid;
        }
        const math::Point2f& a = outline[(lo + hi) / 2];
        const math::Point2f& b = outline[(lo + hi) / 2 + 1];
        // A vertical segment takes a's height instead of dividing by zero.
        const float y = b.x != a.x ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : a.y;
        auto star = std::make_shared<MovableAnimationSpot>(image, math::Point2f(x, y), duration, false, true, true);
        // The star climbs its rise over its lifetime: 60 pixels over 1.5 s is −40 pixels per
        // second.
        star->velocity = {0.0f, duration > 0.0f ? -rise / duration : 0.0f};
        emitter.stars.push_back(std::move(star));
    }
}

// Painted back to front, so the fog lies over the bridge cart and the spider over its web; the
// corners use the configured screen size, not the target's.
void MenuScenery::draw(Lark::Graphics& g) {
    const int lx = g_scenery_screen_lx.value(), ly = g_scenery_screen_ly.value();
    water_.draw(g);
    if (bridge_car_) g.draw_image(bridge_car_.get(), 0, ly - bridge_car_->get_cel_height());
    fog_.draw(g);
    if (tree_) g.draw_image(tree_.get(), lx - tree_->get_cel_width(), ly - tree_->get_cel_height());
    for (Lamp& lamp : lamps_) lamp.spot->draw(g);
    owl_.spot.draw(g);
    spider_.web.draw(g);
    spider_.spot.draw(g);
    // The stars rise over the painted title, in front of everything.
    if (stars_.enabled)
        for (StarEmitter& emitter : stars_.emitters)
            for (auto& star : emitter.stars) star->draw(g);
}

}  // namespace tovre::varnok::gui
