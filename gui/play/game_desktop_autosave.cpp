// The level autosave of the desktop: a running level that the player
// leaves is written to the player's autosave folder ("level<n>", n the
// level number of its id) and read back, once, the next time the level is
// prepared. The file is one object stream: the header, u8 0, the level info
// record, then the game's own saved state.
//
// Writes go through a temporary file that replaces the old one only when
// complete; a write that fails is told to the player. A file that cannot be
// read is logged, kept aside as "<file>.bad" (or "<file>.bad-2" and on, never
// over an earlier copy) and told; a file of another level that shares the
// number (its stored id or name is not this level's) is left alone and the
// level starts new.
#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/play/game_desktop_impl.h"
#include "gui/play/level_autosave.h"
#include "logic/mission.h"
#include "tovre/file.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_file.h"
#include "tovre/atomic_save.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

namespace tovre::varnok::gui {

namespace lg = logic;

namespace {

const LogChannel& autosave_log() {
    static const LogChannel channel("Varnok.Autosave", log_error);
    return channel;
}

}  // namespace

AutosaveHead read_autosave_head(io::IStream& in, const LevelInfo& expected, LevelInfo& stored) {
    std::uint8_t version = 0;
    if (!io::read(in, version) || !io::read_optional_record(in, stored) || !in.good()) return AutosaveHead::damaged;
    const bool same_id = stored.has_level_id() && expected.has_level_id() && *stored.level_id == *expected.level_id;
    if (!same_id || stored.name != expected.name) return AutosaveHead::foreign;
    return AutosaveHead::ours;
}

void GameDesktop::Impl_::save_game_to_autosave() {
    const core::LevelID* id = level_info.level_id.get();
    if (!id) return;
    std::string path;
    try {
        path = session.level_autosave_path(id->level());
    } catch (const std::exception& e) {
        autosave_log().entry() << "The level autosave was not written: " << e.what() << std::endl;
        return;
    }
    bool saved = false;
    try {
        clear_last_save_failure();
        io::SaveStream out;
        if (out.open(path)) {
            io::write(out, std::uint8_t{0});
            io::write_optional_record(out, level_info);
            game.save(out);
            saved = out.commit();  // on failure the previous file is untouched
        }
    } catch (const std::exception& e) {
        autosave_log().entry() << "The level autosave was not written: " << e.what() << std::endl;
    }
    if (!saved) {
        // The player is told once that the level will not go on where it was.
        post_save_failure(SavedThing::level_autosave, path);
        return;
    }
    if (core::CampaignPlayer* player = campaign_player()) player->progress[0].assign_from_game(game);
}

void GameDesktop::Impl_::autosave_if_running() {
    if (prepared && game.mission() && game.mission()->state() == lg::Mission::running) save_game_to_autosave();
}

bool GameDesktop::Impl_::load_autosave() {
    autosave_kept = false;
    const core::LevelID* id = level_info.level_id.get();
    if (!id) return false;
    std::string path;
    try {
        path = session.level_autosave_path(id->level());
    } catch (const std::exception&) {
        return false;
    }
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
        if (pause_callback) pause_callback();
        return true;
    } catch (const std::exception& e) {
        level_info = kept;
        lighting.set_darkening_image(darkening_image_path(level_info));
        game.reset_state();
        autosave_log().entry() << shown_path(path) << ": the level autosave cannot be read (" << e.what()
                               << "); it is kept aside and the level starts new" << std::endl;
        set_aside_damaged_file(SavedThing::level_autosave, path);
        return false;
    }
}

}  // namespace tovre::varnok::gui
