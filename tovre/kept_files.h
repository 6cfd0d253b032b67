// The files the game keeps for its player (the players, the settings, the
// best results, the statistics, a level's autosave, the program's own
// settings, the layout values) and the one way each of them is saved, set
// aside when it is damaged, and removed.
//
//     tovre::KeptFile players("players", user_folder() + "saves/profiles.dat");
//     ... a load that fails: players.set_aside_damaged();
//     tovre::SaveResult saved = players.save(bytes);  // the whole file's bytes
//     if (!saved) ... saved.step_name(), saved.error  // logged and told already
//     ... making the bytes threw: return players.bytes_not_made(failure.what());
//
// A save writes the bytes through a temporary file beside the target that
// is flushed and renamed over it (tovre/atomic_save.h), and only when the
// file does not hold them already. A failure keeps the file that was there,
// is posted as a notice for the player (tovre/player_notices.h: told once
// per file and run, logged every time) and returned with its step and the
// system's error; the caller neither logs nor tells it again.
//
// A damaged file is moved aside under a name no earlier copy has
// ("<name>.bad", else "<name>.bad-2", "<name>.bad-3", ...), by a move that
// never replaces a file, so two runs cannot take the same name. One that
// cannot be moved stays where it is, and from then on, for the rest of the
// run, nothing saves over it or removes it (the refusal is a failed save:
// step "refused", logged, the player told when it was found): whoever holds
// the path, the guard is kept here, by the file's real path. A later
// set-aside of that path that succeeds lifts it, and so does the file's
// going away.
//
// What a file is, its kind, is a key the game's layers give it ("players",
// "level-autosave"); the texts that tell the player about each kind are the
// game's own table. A file may carry a title the player knows it by (a
// level's title for its autosave); notices then name it by the title, not
// by the path. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "tovre/atomic_save.h"

namespace tovre {

class KeptFile {
public:
    KeptFile() = default;
    KeptFile(std::string kind, std::string path, std::string title = {});

    const std::string& kind() const { return kind_; }
    const std::string& path() const { return path_; }
    const std::string& title() const { return title_; }
    void set_path(std::string path) { path_ = std::move(path); }
    void set_title(std::string title) { title_ = std::move(title); }

    // Writes `bytes` unless the file holds them already (see above).
    SaveResult save(std::string_view bytes) const;
    // The bytes to save could not be made (the object stream that makes
    // them failed, `cause` tells why): nothing is written, the file that is
    // there stays, and the failure is told and logged as a failed save at
    // the step "write", the cause in the log's line. Returns that failure.
    SaveResult bytes_not_made(std::string_view cause) const;
    // The file could not be read: moved aside, logged and told. The copy's
    // path, or an empty text when it could not be moved (it is then
    // guarded, see above).
    std::string set_aside_damaged() const;
    // Removes the file (nothing there is fine); refused for a guarded one.
    bool remove() const;
    // A damaged file lies there that could not be set aside.
    bool guarded() const;

private:
    std::string kind_;
    std::string path_;
    std::string title_;
};

// Forgets the guarded files (a new run in the same process, tests).
void forget_guarded_files();

}  // namespace tovre
