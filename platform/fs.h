// File system service: POSIX files (open/read/write/seek/size/sync/close),
// file status, folder creation and removal, renaming, folder listings with
// Windows-style wildcard patterns, private temporary folders, and the one
// path resolver that every file access of the program goes through.
//
// What it lacks compared with the system the game was written for: no share
// modes (other processes may always open the same file), no drive letters or
// network (UNC) paths, no 8.3 short names, and the only file attributes are
// "folder", "hidden" (a name starting with a dot), "read-only" (no write
// permission for the owner) and "symbolic link".
//
// The path resolver
// -----------------
// The game's data and code name files Windows-style: "data\Logic\Objects",
// "data//sound//game//foul", "Static.xml" in a folder that holds "static.xml".
// `resolve_path` turns such a name into the name of the real file:
//   - "\" and "/" are both separators; runs of separators collapse into one;
//     "." components are dropped, a final separator is dropped;
//   - each component is matched against the real folder: an exact match
//     wins, otherwise the first entry (in byte order) that is equal without
//     regard to ASCII case;
//   - a component that matches nothing is kept as written, and so is every
//     component after it (so a file or folder about to be created gets the
//     name as written, below the real folders that do exist);
//   - ".." is kept as it is (it names the parent of the folder resolved so far).
// Folder listings used for matching are cached per folder. The cache is kept
// correct for changes made through this module (create, rename, remove,
// opening with creation), and a cached listing that no longer agrees with
// the disk (a miss, or a hit that has vanished) is read again, so changes by
// other processes are seen too. All functions below that take a path resolve
// it first. The cache is guarded by a mutex: every function is thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

// ---------------------------------------------------------------- paths

// The real name of `path` (see above). Relative paths stay relative to the
// current folder; an empty path gives an empty result.
std::string resolve_path(std::string_view path);

// Only the textual part of the resolver: "\" becomes "/", runs of separators
// collapse, "." components and a final separator are dropped. Touches no disk.
std::string normalize_separators(std::string_view path);

// Forgets every cached folder listing.
void clear_resolver_cache();

// Number of folder listings read from disk by the resolver since the start
// (tests use it to see that the cache works).
std::uint64_t resolver_listing_reads();

// Case-insensitive (ASCII) match of a Windows wildcard pattern: "*" any run
// of characters, "?" one character. As on Windows, a pattern ending in ".*"
// also matches a name without that dot, so "*.*" matches every name and
// "readme.*" matches "readme".
bool wildcard_match(std::string_view pattern, std::string_view name);

// ---------------------------------------------------------------- errors

// The calling thread's last system error code (errno); 0 when none.
int last_error();
void set_last_error(int code);

// ---------------------------------------------------------------- files

using Handle = int;
constexpr Handle invalid_handle = -1;

// How `open_file` opens: the access wanted and what to do with the file.
enum class Access { read, write, read_write };
enum class Creation {
    must_exist,      // fail when the file is missing
    open_or_create,  // keep the bytes of an existing file
    create_new,      // create, failing when it exists (exclusive)
    truncate,        // open or create, then cut to length 0
};

// Open-mode bits (the values the stream library's open modes have).
constexpr int mode_append = 1;    // every write goes to the end (O_APPEND)
constexpr int mode_at_end = 2;    // move to the end after opening
constexpr int mode_binary = 4;    // no meaning here (text translation is the caller's)
constexpr int mode_input = 8;
constexpr int mode_output = 16;
constexpr int mode_truncate = 32;

// The combinations open_with_mode accepts (binary and at_end aside):
// input 8 (the file must exist), output 16 and output + append 17 (open or
// create), input + output 24 (open or create), output + truncate 48 and
// input + output + truncate 56 (open or create, then cut to length 0).
bool open_mode_supported(int mode);
// Opens by mode bits; invalid_handle with last_error() EINVAL for an
// unsupported combination, or the system's error.
Handle open_with_mode(std::string_view path, int mode);

// Opens `path` (resolved) and returns the handle, or invalid_handle with
// last_error() set. Folders are refused (EISDIR). Created files get mode
// 0666 less the umask. The handle is not inherited by child processes.
Handle open_file(std::string_view path, Access access, Creation creation);
bool close_file(Handle handle);

// Reads up to `count` bytes; the number read (0 at end of file), or -1.
std::int64_t read_file(Handle handle, void* buffer, std::size_t count);
// Writes up to `count` bytes; the number written, or -1.
std::int64_t write_file(Handle handle, const void* buffer, std::size_t count);

enum class SeekFrom { begin, current, end };
// The new position, or -1.
std::int64_t seek_file(Handle handle, std::int64_t offset, SeekFrom from);
// The size in bytes, or -1.
std::int64_t file_size(Handle handle);
// True when the open handle is a folder's.
bool is_folder_handle(Handle handle);
// Sets the file's length.
bool resize_file(Handle handle, std::int64_t length);
// Flushes the file's data to the device (fsync).
bool sync_file(Handle handle);

// ---------------------------------------------------------------- status

struct FileInfo {
    bool exists = false;
    bool is_folder = false;
    bool is_symlink = false;   // the path itself is a symbolic link
    bool read_only = false;    // no write permission for the owner
    bool hidden = false;       // the name starts with a dot
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;  // modification time, ns since 1970
};

// Status of `path`. With follow_links the status is that of the link's
// target (is_symlink still tells that the path is a link); a broken link then
// does not exist. Without it, a link is described by itself.
FileInfo file_info(std::string_view path, bool follow_links = true);
bool exists(std::string_view path);       // follows links
bool is_folder(std::string_view path);    // follows links

// ---------------------------------------------------------------- changes

// Creates one folder (mode 0777 less umask). False when it exists already.
bool create_folder(std::string_view path);
// Creates every missing folder of `path` (the whole path is a folder).
bool create_folders(std::string_view path);
// Removes a file or a symbolic link (never its target). Folders are refused.
bool remove_file(std::string_view path);
// Removes an empty folder.
bool remove_empty_folder(std::string_view path);
// Removes a folder with everything in it. Symbolic links are never followed:
// a link inside is removed as a link, and when `path` itself is a link only
// the link is removed. Returns true when everything went; on a failure it
// goes on with the rest and returns false.
bool remove_tree(std::string_view path);
// Renames `from` to `to`, replacing an existing file `to` (atomically).
bool rename_path(std::string_view from, std::string_view to);
// Moves the file `from` to `to` only when nothing is there: it never
// replaces anything, and two processes moving to the same name cannot both
// take it (false with last_error() EEXIST for the second). A rename that
// refuses to replace (renameat2 RENAME_NOREPLACE), or a hard link and the
// removal of the old name where the file system lacks that; across file
// systems the bytes go to a file created exclusively, flushed, and the
// original is removed (on a failure the copy goes and the original stays).
// An injected rename or move failure stops it at its first step.
bool move_without_replacing(std::string_view from, std::string_view to);
// Copies a regular file's bytes (for moves across file systems).
bool copy_file(std::string_view from, std::string_view to);
// Gives the owner write permission (clears the read-only attribute).
bool make_writable(std::string_view path);

// ---------------------------------------------------------------- folders

struct DirEntry {
    std::string name;
    bool is_folder = false;    // a folder, or a link to one
    bool is_symlink = false;
    bool read_only = false;
    bool hidden = false;
};

// Lists the folder `folder` (resolved; "" is the current folder): the entries
// whose names match `pattern` (wildcard_match), without "." and "..",
// ordered by name without regard to case. False when the folder cannot be
// read (last_error() tells why).
bool list_folder(std::string_view folder, std::string_view pattern,
                 std::vector<DirEntry>& entries);

// The current folder (empty on failure) and changing it.
std::string current_folder();
bool set_current_folder(std::string_view path);

// The system's folder for temporary files ($TMPDIR, else "/tmp"), without a
// final separator.
std::string system_temp_folder();

// Creates a new private folder (mode 0700, unpredictable name, mkdtemp)
// inside `parent` ("" means the system temporary folder) whose name starts
// with `prefix`. Returns its path, empty on failure.
std::string create_private_folder(std::string_view parent, std::string_view prefix);

// Creates and opens for writing a new file in `folder` whose name starts
// with `prefix` and ends in random characters (exclusive creation, mode 0666
// less umask). Returns the handle and sets `path`; invalid_handle on failure.
Handle create_unique_file(std::string_view folder, std::string_view prefix,
                          std::string& path);

// Flushes a folder's entries to the device (after a rename into it).
bool sync_folder(std::string_view folder);

// ---------------------------------------------------------------- failure injection

// For tests of the code above this layer: failures the disk rarely gives on
// demand (a full disk, an I/O error at flush or close, a rename across file
// systems, a folder where nothing new can be made). After `skip` more
// successful calls of the operation, the next `count` calls fail with
// last_error() == `error`. A failing write_file, sync_file or rename_path
// does nothing; a failing close_file still closes the handle, as close(2)
// does. `create` is the making of something new: create_folder, a folder
// that create_folders has to make, create_unique_file, and open_file of a
// file that does not exist yet with a creating mode (an existing file opens
// as usual, as in a read-only folder). `move` fails move_without_replacing
// alone (a damaged file that cannot be moved aside while saves still go
// through); `rename` fails it too. Process-wide; clear_faults() ends them
// all.
enum class FaultOp { write, sync, close, rename, create, move };
void inject_fault(FaultOp op, int error, int count = 1, int skip = 0);
// A folder that takes nothing new, as a read-only one (whose permissions
// the superuser would pass): from now on nothing can be made inside
// `folder` (a file that does not exist yet opened with a creating mode, a
// folder, a unique file), and nothing inside it can be renamed, moved or
// removed (remove_file), with last_error() == `error`; an existing file inside opens,
// reads and writes as usual. Until clear_faults().
void inject_read_only_folder(std::string_view folder, int error);
void clear_faults();

}  // namespace platform::fs
