// The level autosave of the desktop: a running level that the player
// leaves is written to the player's autosave folder ("level<n>", n the
// level number of its id) and read back the next time the level is
// prepared. The file stays while the level it resumed runs, so that a
// program ended the wrong way (a kill, a crash) resumes it again; a newer
// save replaces it, and the level's end (won or lost) removes it. The file
// is one object stream: the header, u8 0, the level info record, then the
// game's own saved state.
//
// It is a kept file ("level-autosave", tovre/kept_files.h) that the player
// knows by its level's title: written only when it changed, through a
// temporary file that replaces the old one only when complete; a write that
// fails is told to the player. A file that cannot be read is logged, kept
// aside as "<file>.bad" (or "<file>.bad-2" and on, never over an earlier
// copy) and told; one that cannot be moved aside is neither saved over nor
// removed. A file of another level that shares the number (its stored id or
// name is not this level's) is left alone and the level starts new.
#include "Core/campaign.h"
#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "gui/play/game_desktop_impl.h"
#include "gui/play/level_autosave.h"
#include "logic/mission.h"
#include "tovre/file.h"
#include "larkui/skin.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_bytes.h"
#include "tovre/io/stream_file.h"
#include "tovre/kept_files.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

namespace tovre::varnok::gui {

namespace lg = logic;

namespace {

const LogChannel& autosave_log() {
    static const LogChannel channel("Varnok.Autosave", log_error);
    return channel;
}

// The name the player knows a level by.
std::string autosave_level_title(const LevelInfo& info, core::SingleSession& session) {
    // A campaign level: the title its button shows on the map.
    const larkui::Skin* skin = larkui::Skin::primary();
    if (skin && info.level_id && session.campaign().contains(*info.level_id)) {
        const std::string node = "menu/campaign/levels/" + session.campaign().level(*info.level_id).level_button_id;
        const std::string title = skin->text(node);
        if (title != node && !title.empty()) return title;
    }
    // Else its file's name.
    const std::size_t slash = info.name.find_last_of("/\\");
    return slash == std::string::npos ? info.name : info.name.substr(slash + 1);
}

}  // namespace

bool GameDesktop::Impl_::autosave_file(tovre::KeptFile& file) {
    const core::LevelID* id = level_info.level_id.get();
    if (!id) return false;
    try {
        file = tovre::KeptFile(core::level_autosave_file_kind, session.level_autosave_path(id->level()),
                               autosave_level_title(level_info, session));
    } catch (const std::exception& e) {
        autosave_log().entry() << "The level has no autosave: " << e.what() << std::endl;
        return false;
    }
    return true;
}

AutosaveHead read_autosave_head(io::IStream& in, const LevelInfo& expected, LevelInfo& stored) {
    std::uint8_t version = 0;
    if (!io::read(in, version) || !io::read_optional_record(in, stored) || !in.good()) return AutosaveHead::damaged;
    const bool same_id = stored.has_level_id() && expected.has_level_id() && *stored.level_id == *expected.level_id;
    if (!same_id || stored.name != expected.name) return AutosaveHead::foreign;
    return AutosaveHead::ours;
}

void GameDesktop::Impl_::save_game_to_autosave() {
    tovre::KeptFile file;
    if (!autosave_file(file)) return;
    std::string bytes;
    try {
        bytes = io::stream_bytes([this](io::OStream& out) {
            io::write(out, std::uint8_t{0});
            io::write_optional_record(out, level_info);
            game.save(out);
        });
    } catch (const std::exception& e) {
        autosave_log().entry() << "The level autosave was not written: " << e.what() << std::endl;
        return;
    }
    // On a failure the previous file is untouched and the player is told
    // once that the level will not go on where it was.
    if (!file.save(bytes)) return;
    autosave_kept = false;  // the file is this level's now
    if (core::CampaignPlayer* player = campaign_player()) {
        player->progress[0].assign_from_game(game);
        // The players' file says that a game was played (the menu's "Load
        // game" asks it), whatever ends the program next; a failure is
        // logged and told by the file's own way.
        if (core::Profiles* profiles = session.profiles()) profiles->save();
    }
}

void GameDesktop::Impl_::autosave_if_running() {
    if (prepared && game.mission() && game.mission()->state() == lg::Mission::running) save_game_to_autosave();
}

void GameDesktop::Impl_::remove_autosave() {
    // Another level's file that shares the number stays for it.
    tovre::KeptFile file;
    if (autosave_kept || !autosave_file(file)) return;
    if (!file.remove()) autosave_log().entry() << shown_path(file.path()) << ": the level autosave stays" << std::endl;
}

bool GameDesktop::Impl_::load_autosave() {
    autosave_kept = false;
    tovre::KeptFile file;
    if (!autosave_file(file)) return false;
    const std::string& path = file.path();
    if (!file_exists(path)) return false;
    const LevelInfo kept = level_info;
    try {
        io::IFStream in(path, 0, io::Stream::default_mask);
        LevelInfo stored;
        const AutosaveHead head = read_autosave_head(in, level_info, stored);
        if (head == AutosaveHead::foreign) {
            // Another level with the same number: its file stays for it.
            autosave_kept = true;
            return false;
        }
        if (head == AutosaveHead::damaged) throw std::runtime_error("the level record is damaged");
        renderers.clear();
        // The stored level is this one (same id and name): the level info
        // stays as it is, and the id the caller holds stays valid.
        lighting.set_darkening_image(darkening_image_path(level_info));
        creator.start_from_stream(in);
        return true;
    } catch (const std::exception& e) {
        level_info = kept;
        lighting.set_darkening_image(darkening_image_path(level_info));
        game.reset_state();
        autosave_log().entry() << shown_path(path) << ": the level autosave cannot be read (" << e.what()
                               << "); it is kept aside and the level starts new" << std::endl;
        file.set_aside_damaged();
        return false;
    }
}

}  // namespace tovre::varnok::gui
