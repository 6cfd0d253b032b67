// Window messages as the framework receives them: one record per message
// with the codes, virtual-key codes and parameter layouts of the desktop
// messages the framework was written against (demo files store these
// records, so the values never change), and the message source interface the
// main loop pumps. The SDL source (window.h) fills it in the program; tests
// use a scripted list of records. There is no window procedure chain and no
// message posting between windows here.
#pragma once

#include <cstdint>

namespace platform {

// Which of the application's two windows a message is for.
enum class WindowId : std::uint32_t { none = 0, main = 1, invisible = 2 };

struct WindowMessage {
    WindowId window = WindowId::main;
    std::uint32_t message = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
    std::uint32_t time = 0;  // tick of arrival (ms)
    std::int32_t x = 0;      // cursor position at arrival (screen)
    std::int32_t y = 0;
};

// Position parameters packed as the desktop packs them: low word x, high word
// y, both signed 16-bit.
inline std::int64_t make_point_param(int x, int y) {
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                     static_cast<std::uint16_t>(x));
}
inline int point_param_x(std::int64_t param) { return static_cast<std::int16_t>(param & 0xFFFF); }
inline int point_param_y(std::int64_t param) { return static_cast<std::int16_t>((param >> 16) & 0xFFFF); }

namespace msg {
constexpr std::uint32_t create = 0x0001;
constexpr std::uint32_t destroy = 0x0002;
constexpr std::uint32_t move = 0x0003;
constexpr std::uint32_t size = 0x0005;
constexpr std::uint32_t activate = 0x0006;
constexpr std::uint32_t enable = 0x000A;
constexpr std::uint32_t paint = 0x000F;
constexpr std::uint32_t close = 0x0010;
constexpr std::uint32_t query_open = 0x0013;
constexpr std::uint32_t erase_background = 0x0014;
constexpr std::uint32_t system_colour_change = 0x0015;
constexpr std::uint32_t end_session = 0x0016;
constexpr std::uint32_t activate_app = 0x001C;
constexpr std::uint32_t set_cursor = 0x0020;
constexpr std::uint32_t display_change = 0x007E;
constexpr std::uint32_t nc_activate = 0x0086;
constexpr std::uint32_t nc_mouse_move = 0x00A0;
constexpr std::uint32_t nc_left_button_down = 0x00A1;
constexpr std::uint32_t key_down = 0x0100;
constexpr std::uint32_t key_up = 0x0101;
constexpr std::uint32_t character = 0x0102;
constexpr std::uint32_t system_key_down = 0x0104;
constexpr std::uint32_t system_key_up = 0x0105;
constexpr std::uint32_t system_character = 0x0106;
constexpr std::uint32_t system_command = 0x0112;
constexpr std::uint32_t timer = 0x0113;
constexpr std::uint32_t mouse_move = 0x0200;
constexpr std::uint32_t left_button_down = 0x0201;
constexpr std::uint32_t left_button_up = 0x0202;
constexpr std::uint32_t left_button_double_click = 0x0203;
constexpr std::uint32_t right_button_down = 0x0204;
constexpr std::uint32_t right_button_up = 0x0205;
constexpr std::uint32_t right_button_double_click = 0x0206;
constexpr std::uint32_t middle_button_down = 0x0207;
constexpr std::uint32_t middle_button_up = 0x0208;
constexpr std::uint32_t middle_button_double_click = 0x0209;
constexpr std::uint32_t mouse_wheel = 0x020A;
// The pointer rested in the client area for the hover time after hover
// tracking was asked for (x, y in lparam, the held buttons in wparam); one
// message per request.
constexpr std::uint32_t mouse_hover = 0x02A1;
// The pointer left the client area (x, y: where it was last seen inside).
// Coming back in is a mouse move.
constexpr std::uint32_t mouse_leave = 0x02A3;
constexpr std::uint32_t application = 0x8000;  // first application-defined message
}  // namespace msg

// Size message kinds (wparam of msg::size).
constexpr std::uint64_t size_restored = 0;
constexpr std::uint64_t size_minimized = 1;
constexpr std::uint64_t size_maximized = 2;

// System commands (wparam of msg::system_command, low four bits masked off).
constexpr std::uint64_t command_next_window = 0xF040;
constexpr std::uint64_t command_prev_window = 0xF050;
constexpr std::uint64_t command_close = 0xF060;
constexpr std::uint64_t command_screen_save = 0xF140;
constexpr std::uint64_t command_monitor_power = 0xF170;

// Virtual-key codes used by name.
namespace vk {
constexpr int back = 0x08;
constexpr int tab = 0x09;
constexpr int enter = 0x0D;
constexpr int shift = 0x10;
constexpr int control = 0x11;
constexpr int alt = 0x12;  // "menu" key
constexpr int escape = 0x1B;
constexpr int f1 = 0x70;
constexpr int f4 = 0x73;
constexpr int f10 = 0x79;
}  // namespace vk

// Where the main loop takes its messages from.
class MessageSource {
public:
    virtual ~MessageSource() = default;
    // Removes the next waiting message into `out`; false when none waits.
    virtual bool next_message(WindowMessage& out) = 0;
};

}  // namespace platform
