// What the player must be told about the files the game keeps for them: a
// save that could not be written, a folder where nothing can be saved, a
// damaged file that was set aside. The kept files post them
// (tovre/kept_files.h), the start posts a folder found unwritable; the game
// application takes them one by one and shows each on screen. The notices
// themselves are data (what, where, why); the words are the game's.
//
//     tovre::PlayerNotice notice;
//     while (tovre::take_player_notice(notice)) show(notice);
//
// A player is told once per file and run: a second failed save of the same
// file is not posted again, and after a folder was found unwritable no
// failed save of a file inside it is posted (the player knows already that
// nothing there is kept). Every notice is logged at warning level on the
// "tovre.PlayerNotices" channel whether or not it is posted: this line is
// the log's record of the failure, which the callers of a save do not log
// again. Paths in notices use "/" only, one at a time. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace tovre {

struct SaveResult;

struct PlayerNotice {
    enum class Kind {
        save_failed,        // `path` could not be written (the earlier file is kept)
        folder_unwritable,  // nothing new can be made in the folder `path`
        damaged_file,       // `path` could not be read; set aside as `copy`
    };
    Kind kind = Kind::save_failed;
    std::string file_kind;  // what the file is (its kept file's kind); for a folder
                            // what it keeps ("settings"), empty for the
                            // player's whole folder
    std::string path;       // the file or folder, with "/" separators
    std::string title;      // the name the player knows the file by, when it has one
    std::string copy;       // damaged_file: where the damaged file lies now; empty
                            // when it could not be moved and stays at `path`
    std::string step;       // save_failed: the step that failed (for the log)
    std::string cause;      // save_failed: why the bytes to save could not be made
                            // (for the log); empty when they were
    int error = 0;          // the system's error code, 0 when none is known
    std::string reason;     // the system's reason in lower case, e.g.
                            // "read-only file system"; empty when none is known
};

// The file a notice is about, as its kept file (tovre/kept_files.h) names it.
struct NoticedFile {
    std::string_view kind;        // what the file is ("players")
    std::string_view path;        // where it is, any separators
    std::string_view title = {};  // the name the player knows it by, when it has one
};

// A save of the file failed as `result` says; `cause`, when given, tells
// why the bytes to save could not be made (the log's line names it). A save
// refused because a damaged file there could not be set aside is only
// logged: the player was told when it was found.
bool post_save_failure(const NoticedFile& file, const SaveResult& result, std::string_view cause = {});
// Nothing new can be made in `folder` (the system's `error`); `keeps` names
// what the folder keeps for the player when it is one folder of theirs (the
// rest is kept), empty when it is the player's whole folder.
bool post_folder_unwritable(std::string_view folder, int error, std::string_view keeps = {});
// The file was damaged and now lies at `copy` (empty: it could not be
// moved, `error` tells why).
bool post_damaged_file(const NoticedFile& file, std::string_view copy, int error = 0);

// The oldest notice not taken yet; false when none waits.
bool take_player_notice(PlayerNotice& out);
bool has_player_notices();
// Forgets the queue and what was told (tests, and a new run in one process).
void reset_player_notices();

// A path as a message shows it: "/" only, never two in a row.
std::string shown_path(std::string_view path);
// The path as the resolver finds it on disk, "/" only: two spellings of one
// file compare equal.
std::string compared_path(std::string_view path);
// The system's text for an error code in lower case ("no space left on
// device"); empty for 0.
std::string reason_text(int error);

}  // namespace tovre
