// Saving a file so that a failure never destroys the previous copy.
//
// Every subsystem that saves (profiles, results, statistics, autosaves,
// configuration, properties, settings, level .dat files, mask data) writes
// through this, the one place of the temporary file and the rename: the
// data goes to a new temporary file in the target's folder ("." + name +
// ".tmp-" + random characters), which is flushed to the device and then
// renamed over the target. Each step is checked. On any failure the
// temporary file is removed, the previous target is left exactly as it was,
// the failure is logged on the "tovre.io" error channel and returned to the
// caller with its step and the system's error code (SaveResult). The
// target's name goes through the path resolver, so an existing
// "Profiles.dat" is replaced when "profiles.dat" is saved. The files the
// game keeps for the player go through it by way of tovre/kept_files.h.
//
// Whole data at once:
//
//     if (!tovre::save_file_atomically("saves/stats.dat", bytes)) ... // logged already
//
// Streaming (an object stream or any stream buffer over the file):
//
//     tovre::AtomicSaveFile file;
//     if (!file.open("saves/profiles.dat", tovre::open_mode::output |
//                                          tovre::open_mode::binary)) ...
//     tovre::io::BasicFileBuf buf(&file, "saves/profiles.dat");
//     ... write through the buffer ...
//     bool ok = buf.pubsync() == 0 && file.commit();   // nothing replaced before commit
//
// A file destroyed or closed without commit() is discarded: its temporary
// file is removed and the target stays untouched, so an exception thrown in
// the middle of a save never leaves a half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tovre/file.h"

namespace tovre {

// How a save ended: the step that failed and the system's error code. The
// steps: "refused" (a damaged file lies at the target that could not be set
// aside: see tovre/kept_files.h), "folder" (the target's folders could not
// be made), "create" (the temporary file), "write", "flush", "close" and
// "rename".
struct SaveResult {
    enum class Step : std::uint8_t { none, refused, folder, create, write, flush, close, rename };
    Step step = Step::none;
    int error = 0;         // the system's code (an errno value); 0 when saved
    bool written = false;  // the target was replaced (false: it held the data already, or a failure)

    bool ok() const { return step == Step::none; }
    explicit operator bool() const { return ok(); }
    // The failed step's name ("write"), "" when none failed.
    const char* step_name() const;

    static SaveResult failed(Step step, int error);
};

// Writes `data` to `path` through a temporary file (see above). Missing
// folders of path are created. ok() when the target now holds exactly data.
SaveResult write_file_atomically(std::string_view path, std::string_view data);
// The same as a yes or no (the failure is logged either way).
bool save_file_atomically(std::string_view path, std::string_view data);
bool save_file_atomically(std::string_view path, const void* data, std::size_t size);

// Whether the file at `path` holds exactly `data` (a missing or unreadable
// file does not).
bool file_holds(std::string_view path, std::string_view data);

// As save_file_atomically, but a target that already holds exactly `data`
// is left alone (true, nothing written, nothing flushed): settings saved
// back unchanged at every start cost a read, not a flush to the device.
bool save_file_if_changed(std::string_view path, std::string_view data);

// Whether something new can be made in `folder`: its missing folders are
// made, then a file is created there and removed at once (a name the
// clean-up at start-up removes, should the program die in between). False
// with `error` set (the system's code) when not.
bool can_create_files_in(std::string_view folder, int& error);

// A File whose writes go to a temporary file beside the target; commit()
// puts it in place.
class AtomicSaveFile : public File {
public:
    AtomicSaveFile();
    ~AtomicSaveFile() override;  // discards an uncommitted file

    // name: the target. mode must have the output bit; the input and binary
    // bits are kept (the temporary file starts empty, so truncate and append
    // make no difference). Creates the missing folders of the target.
    bool open(const char* name, std::int32_t mode) override;
    // Without commit: discards (removes the temporary file).
    bool close() override;
    // A write that stops short is remembered as the save's failure.
    std::int32_t write(const void* buffer, std::int32_t count) override;

    // Flushes the data to the device, closes the temporary file and renames
    // it over the target. On failure the temporary file is removed, the
    // target is untouched, the failure is logged, and false is returned;
    // result() tells which step failed and why.
    bool commit();
    // How the save went so far: the first step that failed (opening, a
    // write, or the commit), else none.
    const SaveResult& result() const { return result_; }
    // Drops what was written; the target stays as it was.
    void discard();

    const std::string& target() const { return target_; }
    const std::string& temp_path() const { return temp_; }
    bool committed() const { return committed_; }

private:
    std::string target_;
    std::string temp_;
    bool committed_ = false;
    SaveResult result_;

    void fail(SaveResult::Step step, int error, const std::string& name);
};

// Whether `name` (a file name without folder) is one the save above gives
// its temporary files: "." + target name + ".tmp-" + ten characters of
// a-z and 0-9.
bool is_atomic_save_temp_name(std::string_view name);

// Removes the temporary files that interrupted saves (a killed process) left
// in `folder` and in its subfolders: regular files with a name of the
// pattern above only, no other file, and symbolic links are not followed.
// Call it at start-up for the program's own folders, while no save can be
// running (the single-instance lock held). Each removal is logged on the
// "tovre.io" channel; returns how many were removed.
int remove_stale_save_files(std::string_view folder);

}  // namespace tovre
