/*
 * Helpers for a running level, and the record that heads its stream. They strip the ".xml" suffix
 * from a file name and find a level's darkening picture in its XML. They map an object's
 * presentation point through its plane and window to the screen, and mirror the cursor between the
 * two windows of the differences mode. The stream pair writes a LevelInfo as a 0 byte, a has-id
 * flag, the optional level id and the name, and reads it back in the same order.
 */
#include "gui/play/level_info.h"

#include "tovre/xml/xml_attribute_document.h"
#include "logic/game.h"
#include "logic/objs_data.h"
#include "logic/planes.h"
#include "logic/play_params.h"
#include "tovre/file.h"
#include "tovre/io/stream.h"
#include "tovre/log.h"

namespace tovre::varnok::gui {

namespace {

const LogChannel& play_log() {
    // Created on first use.
    static const LogChannel channel("Varnok.Play", log_error);
    return channel;
}

}  // namespace

// Matches only a lowercase ".xml" ending: "a.xml" gives "a", ".xml" gives "" and "a.XML" stays as
// it is.
std::string level_name_without_extension(const std::string& file_name) {
    static const std::string ext = ".xml";
    if (file_name.size() >= ext.size() && file_name.compare(file_name.size() - ext.size(), ext.size(), ext) == 0)
        return file_name.substr(0, file_name.size() - ext.size());
    return file_name;
}

std::string darkening_image_path(const LevelInfo& info) {
    larkui::XmlAttributeDocument doc;
    // A missing file, a missing attribute or a name that is_safe_path_name rejects gives an empty
    // path; only the rejection is logged.
    if (!doc.load(info.name + ".xml")) return {};
    static const std::string key = "level/darkening/@file_name";
    if (!doc.has(key)) return {};
    const std::string name = doc.get_string(key);
    if (!is_safe_path_name(name)) {
        play_log().entry() << info.name << ".xml: darkening picture \"" << name << "\" refused" << std::endl;
        return {};
    }
    return "data/gui/images/" + name;
}

math::Point2f presentation_screen_position(const logic::Game& game, const logic::ObjPresentation& p) {
    // The plane transform comes first and the window transform after it; a missing plane or window
    // skips its step.
    math::Point2f point = p.position;
    if (const logic::Plane* plane = game.plane(p.plane_index)) point = plane->to_screen(point);
    if (game.has_window(p.window_index)) point = game.window(p.window_index).to_screen(point);
    return point;
}

bool MirrorCursor::in_window(const math::Point2f& cursor) const {
    return game_.level_marking().play_params().play_mode() == logic::PlayMode::search_differences &&
           game_.window_at(cursor) >= 0;
}

math::Point2f MirrorCursor::mirrored_point(const math::Point2f& cursor) const {
    const int32_t i = game_.window_at(cursor);
    // Only windows 0 and 1 pair up. A cursor in window 0 is mapped through window 0's local
    // coordinates onto window 1, and back the other way. Outside the windows or with no partner,
    // the result is (0, 0).
    if (i < 0 || i > 1 || !game_.has_window(1 - i)) return {0.0f, 0.0f};
    return game_.window(1 - i).to_screen(game_.window(i).to_window(cursor));
}

const std::string& object_data_image_name(const logic::ObjData& data) {
    // Returned for animated data with no current state and for other kinds, so the reference stays
    // valid.
    static const std::string none;
    switch (data.kind()) {
    case logic::kStaticData:
        return static_cast<const logic::StaticObjData&>(data).presentation;
    case logic::kAnimatedData: {
        const auto* state = static_cast<const logic::AnimatedObjData&>(data).states.current_state();
        return state ? state->presentation : none;
    }
    case logic::kCompoundData:
        return static_cast<const logic::CompoundObjData&>(data).presentation;
    default:
        return none;
    }
}

}  // namespace tovre::varnok::gui

namespace tovre::io {

bool write_optional_record(OStream& out, const varnok::gui::LevelInfo& info) {
    // The 0 byte is the version, and writing stops at the first failure.
    if (!write(out, std::uint8_t(0))) return false;
    if (!write(out, std::uint8_t(info.level_id ? 1 : 0))) return false;
    if (info.level_id && !varnok::core::write_level_id(out, *info.level_id)) return false;
    return write(out, info.name);
}

bool read_optional_record(IStream& in, varnok::gui::LevelInfo& info) {
    std::uint8_t version = 0, has_id = 0;
    // The version byte is read but its value does not change what follows. Any nonzero flag means
    // a level id follows.
    if (!read(in, version) || !read(in, has_id)) return false;
    if (has_id) {
        varnok::core::LevelID id;
        if (!varnok::core::read_level_id(in, id)) return false;
        // level_id is replaced before the name is read, so a failed name read leaves info partly
        // updated.
        info.level_id = std::make_shared<varnok::core::LevelID>(id);
    } else {
        info.level_id.reset();
    }
    return read(in, info.name);
}

}  // namespace tovre::io
