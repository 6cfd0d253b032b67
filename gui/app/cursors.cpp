/*
 * Loads a picture and a hot spot for each of the thirteen kinds into a map keyed by kind name, and
 * draws the selected one at the stored position. current_data_ is a raw pointer into that map's
 * entries, so reload and set_enabled(false) clear it before the map changes. While disabled,
 * set_cursor forwards the kind's framework number instead, and draw returns at once.
 * SystemCursorSwitch remembers its last show call and hides the system pointer only while custom
 * cursors are on and the pointer lies inside the client rectangle.
 */
#include "gui/app/cursors.h"

#include "framework/app/lark_app.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "platform/system_cursor.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "tovre/math/saturating_sum.h"

namespace tovre::varnok {

namespace {

// When true, draw adds a black cross, 11 pixels each way, at the position.
tovre::larkui::ConfigValueReadOnly<bool> g_debug_cursor_pos("debug/@cursor_pos", false);

// name is both the map key and the picture's path suffix; framework_cursor is what set_cursor
// forwards while the custom cursors are off.
struct KindRow {
    const char* name;
    int framework_cursor;
};

// Kinds 0 to 12; kind -1 has no name and shows framework cursor 11.
constexpr KindRow kinds[CursorManager::kind_count] = {
    {"pointer", 0},      {"candle", 1},  {"match", 1},        {"lock_open", 1},     {"lock", 1},
    {"magnify", 1},      {"attach", 1},  {"turn_on", 1},      {"turn_off", 1},      {"ghost_inside", 1},
    {"ghost_outside", 0}, {"hand", 1},   {"dragging", 2},
};

}  // namespace

CursorManager::CursorManager()
    : get_framework_cursor([] {
          Lark::LarkAppBase* app = Lark::the_app();
          return app ? app->get_cursor() : 0;
      }),
      set_framework_cursor([](int number) {
          if (Lark::LarkAppBase* app = Lark::the_app()) app->set_cursor(number);
      }) {}

std::string CursorManager::kind_name(int kind) {
    // Out-of-range kinds give an empty name; load_cursor is never called with it, so lookups by it
    // find nothing.
    if (kind < 0 || kind >= kind_count) return {};
    return kinds[kind].name;
}

int CursorManager::framework_cursor_of(int kind) {
    if (kind < 0 || kind >= kind_count) return 11;
    return kinds[kind].framework_cursor;
}

int CursorManager::kind_from_framework_cursor(int number) {
    // Many kinds share framework cursor 1, so mapping back lands on kind 11: kind 5 gives 1, and 1
    // gives 11. Any number not listed, 0 included, gives kind 0.
    switch (number) {
        case 1: return 11;
        case 2: return 12;
        case 11: return -1;
        default: return 0;
    }
}

void CursorManager::set_enabled(bool on) {
    // Setting the same value again does nothing. Disabling keeps the map and current_kind_ but
    // drops the selected picture.
    if (on == enabled_) return;
    enabled_ = on;
    if (on)
        reload();
    else
        current_data_ = nullptr;
}

void CursorManager::decode_pictures_ahead() {
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin) return;
    for (const KindRow& kind : kinds) skin->decode_ahead("data/gui/cursors/" + std::string(kind.name));
}

void CursorManager::reload() {
    current_data_ = nullptr;
    cursors_.clear();
    for (int kind = 0; kind < kind_count; ++kind) load_cursor(kinds[kind].name);
    // If called while disabled, this only forwards framework cursor 0, and current_data_ stays
    // null.
    set_cursor(0);
}

void CursorManager::load_cursor(const std::string& name) {
    // operator[] creates or replaces the entry, so every kind gets one even without a skin or a
    // picture; such an entry has an empty image and hot spot (0, 0).
    DataPtr& entry = cursors_[name];
    entry.reset(new CursorData);
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin) return;
    entry->image = skin->image_ptr("data/gui/cursors/" + name);
    if (!entry->image) return;
    const std::string node = "menu/cursors/" + name;
    if (skin->has_value(node, "offset")) {
        const math::Point2<int> offset = skin->offset(node);
        entry->hot_x = offset.x;
        entry->hot_y = offset.y;
    } else {
        // Without an offset key the hot spot is the cel's centre: a 32 by 31 cel gives (16, 15).
        entry->hot_x = entry->image->get_cel_width() / 2;
        entry->hot_y = entry->image->get_cel_height() / 2;
    }
}

void CursorManager::set_cursor(int kind) {
    if (!enabled_) {
        if (set_framework_cursor) set_framework_cursor(framework_cursor_of(kind));
        return;
    }
    const auto found = cursors_.find(kind_name(kind));
    // Kind -1, or a kind without an entry, clears the selection to -1.
    if (kind >= 0 && found != cursors_.end()) {
        current_data_ = found->second.get();
        current_kind_ = kind;
    } else {
        current_data_ = nullptr;
        current_kind_ = -1;
    }
}

CursorManager::DataPtr CursorManager::cursor_data() const {
    const auto found = cursors_.find(kind_name(current_kind_));
    if (current_kind_ < 0 || found == cursors_.end()) return {};
    // A shared copy from the map: unlike current_data_, it keeps its entry alive across a reload.
    return found->second;
}

CursorManager::Point CursorManager::hot_spot() const {
    if (!current_data_ || !current_data_->image) return {0, 0};
    return {current_data_->hot_x, current_data_->hot_y};
}

void CursorManager::draw(Lark::Graphics& g) {
    if (!enabled_) return;
    CursorData* data = current_data_;
    const int framework = get_framework_cursor ? get_framework_cursor() : 0;
    // A nonzero framework cursor overrides the selection: 2 draws "dragging" whatever kind was
    // set, and 11 maps to -1, whose lookup fails, so the selected picture stays.
    if (framework != 0) {
        const auto found = cursors_.find(kind_name(kind_from_framework_cursor(framework)));
        if (found != cursors_.end()) data = found->second.get();
    }
    if (data && data->image)
        // The hot spot is a skin value: the corner stops at the int range.
        g.draw_image(data->image.get(), math::saturating_difference(position_.x, data->hot_x),
                     math::saturating_difference(position_.y, data->hot_y));
    if (g_debug_cursor_pos.value()) {
        g.set_color(Lark::Color(0, 0, 0));
        g.draw_line(position_.x - 5, position_.y, position_.x + 5, position_.y);
        g.draw_line(position_.x, position_.y - 5, position_.x, position_.y + 5);
    }
}

// ------------------------------------------------------------ system cursor

SystemCursorSwitch::SystemCursorSwitch() : show(platform::show_system_cursor) {}

SystemCursorSwitch::~SystemCursorSwitch() {
    // Shows the pointer again only if this object hid it.
    if (!shown_) call(true);
}

void SystemCursorSwitch::call(bool shown) {
    shown_ = shown;
    if (show) show(shown);
}

void SystemCursorSwitch::update(bool custom_cursors, const std::optional<math::Point2<int>>& pointer,
                                const Lark::IntRect& client) {
    if (!custom_cursors) {
        if (!shown_) call(true);
        return;
    }
    // An unreadable pointer keeps the last state, with no call made.
    if (!pointer) return;
    // Both edges count as inside: with x 0 and width 800, x from 0 to 800 inclusive.
    const bool inside = pointer->x >= client.x && pointer->x <= client.x + client.width &&
                        pointer->y >= client.y && pointer->y <= client.y + client.height;
    if (inside && shown_)
        call(false);
    else if (!inside && !shown_)
        call(true);
}

}  // namespace tovre::varnok
