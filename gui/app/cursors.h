// The game's own mouse pointer: thirteen cursor pictures, one per kind of
// thing under the pointer, loaded with their hot spots from the skin and drawn
// over each finished frame.
//
//   tovre::varnok::CursorManager cursors;
//   cursors.set_enabled(true);          // loads every picture, selects "pointer"
//   cursors.set_position({x, y});
//   cursors.set_cursor(5);              // "magnify"
//   cursors.draw(g);                    // once per presented frame
//
// When the custom cursors are off the kinds are mapped onto the framework's
// own cursor shapes instead. Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <functional>
#include <map>
#include <string>

#include <optional>

#include "framework/graphics/color.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::varnok {

class CursorManager {
public:
    struct CursorData {
        boost::shared_ptr<Lark::MemoryImage> image;  // empty when the picture is missing
        int hot_x = 0;
        int hot_y = 0;
    };
    using DataPtr = boost::shared_ptr<CursorData>;
    using Point = math::Point2<int>;

    static constexpr int kind_count = 13;

    // Asks for every cursor picture to be decoded ahead (reload reads them).
    static void decode_pictures_ahead();

    CursorManager();

    void set_enabled(bool on);
    bool is_enabled() const { return enabled_; }
    void set_position(const Point& position) { position_ = position; }
    const Point& position() const { return position_; }

    // Empties the map and loads the picture of every kind, then selects 0.
    void reload();
    // Kinds -1 (none) to 12.
    void set_cursor(int kind);
    int current_kind() const { return current_kind_; }
    // Empty when the current kind has no entry.
    DataPtr cursor_data() const;
    // (0, 0) when the current kind has no picture.
    Point hot_spot() const;
    void draw(Lark::Graphics& g);

    static std::string kind_name(int kind);
    static int kind_from_framework_cursor(int number);
    // The framework cursor shown for a kind when the custom cursors are off.
    static int framework_cursor_of(int kind);

    const std::map<std::string, DataPtr>& cursors() const { return cursors_; }

    // Where the framework cursor is read and set; the running application's
    // by default (nothing happens without one).
    std::function<int()> get_framework_cursor;
    std::function<void(int)> set_framework_cursor;

private:
    void load_cursor(const std::string& name);

    bool enabled_ = false;
    Point position_{0, 0};
    int current_kind_ = -1;
    CursorData* current_data_ = nullptr;
    std::map<std::string, DataPtr> cursors_;
};

// Hides the operating system's pointer while the game's own is drawn and the
// pointer is over the client area, and shows it otherwise. It remembers its
// last call, so the show and hide calls stay balanced; a hidden pointer is
// shown again at destruction.
class SystemCursorSwitch {
public:
    SystemCursorSwitch();
    ~SystemCursorSwitch();
    SystemCursorSwitch(const SystemCursorSwitch&) = delete;
    SystemCursorSwitch& operator=(const SystemCursorSwitch&) = delete;

    // Once per step. pointer: in client coordinates, empty when it could not
    // be read; client: the client rectangle (both edges count as inside).
    void update(bool custom_cursors, const std::optional<math::Point2<int>>& pointer, const Lark::IntRect& client);
    bool shown() const { return shown_; }

    // The show-cursor call; the platform's by default.
    std::function<void(bool)> show;

private:
    void call(bool shown);
    bool shown_ = true;
};

}  // namespace tovre::varnok
