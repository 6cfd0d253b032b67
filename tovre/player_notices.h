// What the player must be told about the files the game keeps for them: a
// save that could not be written, a folder where nothing can be saved, a
// damaged file that was set aside. Any layer posts a notice here; the game
// application takes them one by one and shows each on screen. The notices
// themselves are data (what, where, why); the words are the game's.
//
//     if (!out.commit()) tovre::post_save_failure(tovre::SavedThing::statistics, path);
//     ...
//     tovre::PlayerNotice notice;
//     while (tovre::take_player_notice(notice)) show(notice);
//
// A player is told once per file and run: a second failed save of the same
// file is not posted again, and after a folder was found unwritable no
// failed save of a file inside it is posted (the player knows already that
// nothing there is kept). Every notice is logged at warning level on the
// "tovre.PlayerNotices" channel whether or not it is posted. Paths in
// notices use "/" only, one at a time. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace tovre {

// The files the player relies on.
enum class SavedThing {
    players,           // the players with their campaign progress
    settings,          // the player's settings (options, last player)
    best_results,      // the best-results table
    statistics,        // the play statistics
    level_autosave,    // a level left before its end
    program_settings,  // the framework's own settings file
};

// The name of a thing in the log ("players", "settings", ...).
const char* saved_thing_name(SavedThing thing);

struct PlayerNotice {
    enum class Kind {
        save_failed,        // `path` could not be written (the earlier file is kept)
        folder_unwritable,  // nothing new can be made in the folder `path`
        damaged_file,       // `path` could not be read; set aside as `copy`
    };
    Kind kind = Kind::save_failed;
    SavedThing thing = SavedThing::players;
    std::string path;    // the file or folder, with "/" separators
    std::string copy;    // damaged_file: where the damaged file lies now; empty
                         // when it could not be moved and stays at `path`
    std::string step;    // save_failed: the step that failed (for the log)
    int error = 0;       // the system's error code, 0 when none is known
    std::string reason;  // the system's reason in lower case, e.g.
                         // "read-only file system"; empty when none is known
};

// A save of `path` failed. The step and the reason are those of the calling
// thread's last failed atomic save when it was this file's, else `error`
// (0: an input/output error). True when the notice was queued.
bool post_save_failure(SavedThing thing, std::string_view path, int error = 0);
// The same with a reason of the caller's (no system error behind it).
bool post_save_failure_because(SavedThing thing, std::string_view path, std::string_view reason);
// Nothing new can be made in `folder` (the system's `error`).
bool post_folder_unwritable(SavedThing thing, std::string_view folder, int error);
// `path` was damaged and now lies at `copy` (empty: it could not be moved,
// `error` tells why).
bool post_damaged_file(SavedThing thing, std::string_view path, std::string_view copy, int error = 0);

// The oldest notice not taken yet; false when none waits.
bool take_player_notice(PlayerNotice& out);
bool has_player_notices();
// Forgets the queue and what was told (tests, and a new run in one process).
void reset_player_notices();

// Moves the damaged file `path` aside under a name that no earlier copy has
// ("<path>.bad", else "<path>.bad-2", "<path>.bad-3", ...), never replacing
// one, logs it at warning level and posts the notice. Returns the copy's
// path, or an empty text when the file could not be moved (it then stays
// where it is; the notice says so).
std::string set_aside_damaged_file(SavedThing thing, std::string_view path);

// A path as a message shows it: "/" only, never two in a row.
std::string shown_path(std::string_view path);
// The reason of the calling thread's last failed atomic save when it was
// the save of `path` ("no space left on device"), else an empty text.
std::string save_failure_reason(std::string_view path);
// The system's text for an error code in lower case ("no space left on
// device"); empty for 0.
std::string reason_text(int error);

}  // namespace tovre
