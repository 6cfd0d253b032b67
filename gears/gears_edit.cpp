// The designer's aid of the gears game: the edit mode that places and
// removes axis points, the tooth outlines, the mode label, and the points
// file written in the form of the settings node:
//
//     <points
//       point0 = "120; 45.5"
//       point1 = "300; 200"
//     />
//
//     <ends>
//       <start point="0" gear="2" speed = "1.5"/>
//       <finish point="1" gear="0"/>
//     </ends>
#include <locale>
#include <sstream>

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "gears/gears_board.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "tovre/atomic_save.h"
#include "tovre/log.h"

namespace tovre::gears {

namespace {

larkui::ConfigValueReadOnly<bool>& cheating() {
    static larkui::ConfigValueReadOnly<bool> value("debug/@cheating", false);
    return value;
}

// Registered with the application document before it is loaded.
const bool cheating_registered = (cheating(), true);

const LogChannel& gears_log() {
    static const LogChannel channel("Gears", log_error);
    return channel;
}

}  // namespace

void Gears::set_mode(int mode) { impl_->mode = mode; }
int Gears::mode() const { return impl_->mode; }
void Gears::toggle_outlines() { impl_->outlines_shown = !impl_->outlines_shown; }
bool Gears::outlines_shown() const { return impl_->outlines_shown; }

bool Gears::write_points(const std::string& file_name) const {
    const Impl_& board = *impl_;
    if (!board.settings_) return false;
    const GearsSettings& s = board.settings();
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "<points\n";
    for (std::size_t i = 0; i < board.points.size(); ++i)
        out << "  point" << i << " = \"" << board.points[i].position.x << "; " << board.points[i].position.y << "\"\n";
    out << "/>\n\n";
    out << "<ends>\n";
    out << "  <start point=\"" << s.start_point << "\" gear=\"" << s.start_gear << "\" speed = \"" << s.start_speed
        << "\"/>\n";
    out << "  <finish point=\"" << s.finish_point << "\" gear=\"" << s.finish_gear << "\"/>\n";
    out << "</ends>\n";
    if (save_file_atomically(file_name, out.str())) return true;
    gears_log().entry() << "Cannot write the gears points file " << file_name << std::endl;
    return false;
}

void Gears::Impl_::remove_free_points() {
    GearsSettings& s = settings();
    for (std::size_t i = 0; i < points.size();) {
        if (!points[i].is_free() || i == s.start_point || i == s.finish_point) {
            ++i;
            continue;
        }
        // The last point takes the removed one's place; the same index is
        // looked at again.
        const std::size_t last = points.size() - 1;
        points[i] = points[last];
        points.pop_back();
        if (last == s.start_point) {
            s.start_point = static_cast<unsigned>(i);
            start_point = static_cast<int>(i);
        }
        if (last == s.finish_point) s.finish_point = static_cast<unsigned>(i);
    }
}

void Gears::Impl_::add_point(math::Point2f position) { points.push_back({position, {}}); }

void Gears::Impl_::draw_mode_label(Lark::Graphics& graphics) const {
    if (!cheating().value()) return;
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin) return;
    Lark::Font* font = skin->font("DebugFont");
    graphics.push_state();
    graphics.set_font(font);
    graphics.set_color(Lark::Color(255, 255, 255));
    graphics.draw_string(mode == Gears::play_mode ? "play" : "edit", 0, font->get_height());
    graphics.pop_state();
}

}  // namespace tovre::gears
