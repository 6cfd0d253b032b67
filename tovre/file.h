// Files, paths and folders: the file interface every stream buffer reads and
// writes through (AbstractFile) and its implementation over a system file
// (File); the open-mode bits shared by all file code; the folder search that
// opens a file in a row of candidate folders, keeps the previous copy of a
// written file as "name.prev.ext" and falls back to numbered names; and the
// small path and folder tools: fixed-capacity path texts, special folders,
// splitting and joining paths, creating and removing folder trees, listing
// a folder.
//
// Every name given here may use "\" or "/" and any letter case: it goes
// through the path resolver of platform/fs.h, which finds the real file
// without regard to case and collapses repeated separators.
//
// Saving a file so that a failure never destroys the previous copy:
// see tovre/atomic_save.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <locale>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovre {

class SystemErrorInfo;

// ---------------------------------------------------------------- open modes

// Open-mode bits of every file, file buffer and file stream (the values of
// the stream library's open modes).
namespace open_mode {
inline constexpr std::int32_t append = 1;    // every write first moves to the end
inline constexpr std::int32_t at_end = 2;    // after opening, move to the end
inline constexpr std::int32_t binary = 4;    // no text translation on reading
inline constexpr std::int32_t input = 8;     // open for reading
inline constexpr std::int32_t output = 16;   // open for writing
inline constexpr std::int32_t truncate = 32; // cut to length 0 after opening
}  // namespace open_mode

// Directions of AbstractFile::seek.
namespace seek_from {
inline constexpr std::int32_t begin = 1;
inline constexpr std::int32_t current = 2;
inline constexpr std::int32_t end = 4;
}  // namespace seek_from

// A system file handle (a POSIX file descriptor) and its invalid value.
using FileHandle = int;
inline constexpr FileHandle invalid_file_handle = -1;

// The system's memory page size, read once per process by the first
// AbstractFile constructed (4096 when the system reports nothing). The stream
// buffers size themselves by it.
std::size_t file_page_size();

// ---------------------------------------------------------------- files

// The interface every stream buffer reads and writes through.
class AbstractFile {
public:
    AbstractFile();
    virtual ~AbstractFile();
    AbstractFile(const AbstractFile&) = delete;
    AbstractFile& operator=(const AbstractFile&) = delete;

    virtual bool open(const char* name, std::int32_t mode) = 0;
    virtual bool close() = 0;
    virtual std::int32_t size() = 0;
    virtual bool flush() = 0;
    // Bytes delivered into buffer (text translation unless binary).
    virtual std::int32_t read(void* buffer, std::int32_t count) = 0;
    // Bytes written.
    virtual std::int32_t write(const void* buffer, std::int32_t count) = 0;
    // New position or -1; direction seek_from::begin, current or end.
    virtual std::int32_t seek(std::int32_t offset, std::int32_t direction) = 0;
    // The error of the last failed operation.
    virtual const SystemErrorInfo& last_error() const = 0;

    // Calls open and, when it succeeds, keeps mode and the name.
    bool open_and_keep_mode(const char* name, std::int32_t mode);
    // Fails when not open; else closes and, on success, clears the mode.
    bool close_if_open();
    // Bytes the text [first, last) occupies in the file: its length in
    // binary mode, else plus one per line feed (CR LF line ends).
    std::int32_t external_length(const char* first, const char* last) const;

    // The open mode the file was opened with; 0 while it is not open.
    std::int32_t mode() const { return mode_; }
    bool is_open() const { return mode_ != 0; }
    // The name given to the last successful open_and_keep_mode (for a file
    // opened through the folder search: the path actually opened).
    const std::string& opened_name() const { return opened_name_; }

protected:
    std::int32_t mode_ = 0;
    std::string opened_name_;
};

// A file over a system file handle. Failures are logged on the "tovre.io"
// channel and kept in last_error(); nothing throws.
class File : public AbstractFile {
public:
    File();
    ~File() override;

    // Opens by name with the access the mode bits give (binary and at_end
    // aside): input 8 (the file must exist), output 16 or 17, input+output
    // 24 (open or create), output+truncate 48, input+output+truncate 56.
    // Any other combination fails without a log entry.
    bool open(const char* name, std::int32_t mode) override;
    bool close() override;
    // Size in bytes, low 32 bits; 0 on failure.
    std::int32_t size() override;
    // Flushes the system's buffers to the device.
    bool flush() override;
    // In text mode (no binary bit): CR LF becomes LF, a CR at the end of a
    // read is dropped when the next byte in the file is LF, and a byte 26
    // ends the data (this and every later read stop in front of it).
    std::int32_t read(void* buffer, std::int32_t count) override;
    std::int32_t write(const void* buffer, std::int32_t count) override;
    std::int32_t seek(std::int32_t offset, std::int32_t direction) override;
    const SystemErrorInfo& last_error() const override;

    // Uses an open handle without owning it. Fails when open or when the
    // handle is invalid.
    bool attach(FileHandle handle, std::int32_t mode);
    FileHandle handle() const { return handle_; }

protected:
    // Takes an open handle and owns it (closed by close()).
    bool adopt(FileHandle handle, std::int32_t mode, const std::string& name);
    void set_error(std::uint32_t code);  // 0: the last system error now

private:
    FileHandle handle_ = invalid_file_handle;
    bool owns_handle_ = false;
    std::unique_ptr<SystemErrorInfo> error_;
};

// ---------------------------------------------------------------- paths

// A fixed-capacity path text: at most 260 characters. Anything that would
// not fit is refused: the text stays as it was, overflowed() turns true and
// the operation answers false.
class PathBuffer {
public:
    static constexpr std::size_t capacity = 260;

    PathBuffer() { text_[0] = '\0'; }
    explicit PathBuffer(std::string_view text) : PathBuffer() { assign(text); }

    bool assign(const char* text);
    bool assign(const char* first, const char* last);
    bool assign(std::string_view text);
    bool append(const char* text);
    bool append(const char* first, const char* last);
    bool append(std::string_view text);
    bool append(const PathBuffer& other);
    bool append(std::size_t n, char c);
    // Removes count characters from pos (count -1: to the end).
    void erase(std::size_t pos, std::ptrdiff_t count = -1);
    // Index of the last of `chars` at or before pos (-1: from the end); -1
    // when there is none.
    std::ptrdiff_t find_last_of(const char* chars, std::ptrdiff_t pos = -1) const;
    void clear();

    const char* c_str() const { return text_; }
    std::string_view view() const { return std::string_view(text_, end_); }
    std::string str() const { return std::string(text_, end_); }
    std::size_t size() const { return end_; }
    bool empty() const { return end_ == 0; }
    char back() const { return end_ ? text_[end_ - 1] : '\0'; }
    bool overflowed() const { return overflow_; }

private:
    char text_[capacity + 1];
    std::size_t end_ = 0;
    bool overflow_ = false;
};

// A path in parts: folder (before the last "\" or "/"; empty when none),
// name (the rest), and the name split at its last "." into base name and
// extension (from the "." on; empty when the name has no ".").
struct PathParts {
    std::string_view folder;
    std::string_view name;
    std::string_view base_name;
    std::string_view extension;
};
PathParts split_path(std::string_view path);

// folder, then "/" when the folder is not empty and ends in neither "\" nor
// "/", then name, then extension.
PathBuffer join_path(std::string_view folder, std::string_view name,
                     std::string_view extension = {});

// A name taken from outside data (a level, a sound, a resource entry) that
// becomes part of a path. Refused always: a ".." step (both "/" and "\"
// separate steps; "a..b" is a plain name), and a NUL byte. Refused unless the
// rules allow it: an empty name, and a rooted one (a leading separator or a
// drive, "x:...").
struct PathNameRules {
    bool allow_empty = false;
    bool allow_rooted = false;
};
bool is_safe_path_name(std::string_view name, PathNameRules rules = {});

// Special folders. Each writes into the buffer and returns its length (0 when
// the system cannot give it or it does not fit).
std::int32_t module_file_path(PathBuffer& path);   // the program's executable
std::int32_t current_directory(PathBuffer& path);
// The system's folder for temporary files, with a final separator. It is
// shared with every other user: never create a file of a fixed name there
// (use platform::fs::create_private_folder or create_unique_file).
std::int32_t temp_folder(PathBuffer& path);
std::int32_t app_data_folder(PathBuffer& path);    // the user's application data

// Lower case by the locale's character classification.
void to_lower(std::string& text, const std::locale& locale = std::locale::classic());
std::string to_lower_copy(std::string_view text, const std::locale& locale = std::locale::classic());
void to_lower_into(std::vector<char>& out, std::string_view text,
                   const std::locale& locale = std::locale::classic());

// ---------------------------------------------------------------- the folder search

// Opens `file` by `name` in the first candidate folder that works:
//  1. the folder part of name, when it has one (for reading: only there);
//  2. for reading: the program's folder, and nothing after it (when the
//     program's folder is unknown, the search goes on with step 3);
//  3. the user's application-data folder plus a sub-folder named by the base
//     name (created when missing);
//  4. for writing: a private temporary folder of this process (mode 0700,
//     unpredictable name, made on first use; never a shared folder or a
//     fixed name);
//  5. the current folder.
// Files written by the program go to the user's folders, never to the
// program's folder. In each folder, when the mode has the output or the
// truncate bit and the file exists, it is first renamed to
// "<base>.prev<ext>" (an older such file is deleted). When the file cannot
// be opened for writing in a folder, the numbered names "<base>_1<ext>" ...
// "<base>_2t<ext>" (base 36, 101 tries) are tried there. The path opened is
// file.opened_name().
bool open_file_in_folders(AbstractFile& file, const char* name, std::int32_t mode);

// Tries "<folder>/<base>_<n><ext>" for n = 1 ... 101 written in base 36
// (lower-case digits, no leading zeros) until one opens; before every try
// after the first writes "can't create unique file, trying again" on the
// root information channel.
bool open_unique_file(AbstractFile& file, std::string_view folder, std::string_view base_name,
                      std::string_view extension, std::int32_t mode);

// The candidate folders of the folder search. Tests replace them; a null
// pointer restores the system's folders. An empty folder skips its step.
struct SearchFolders {
    std::string program_folder;    // for reading
    std::string app_data_folder;   // the base of step 3
    std::string temp_folder;       // step 4
    bool use_current_folder = true;
};
void set_search_folders(const SearchFolders* folders);

// ---------------------------------------------------------------- folder tools

// The path names something (a file or a folder).
bool file_exists(std::string_view path);
bool delete_file(std::string_view path);
// Every missing folder of the path's folder part exists afterwards (the part
// after the last separator is a file name and is not created).
bool create_file_folders(const char* path);
bool create_file_folders(const std::string& path);
// Removes the folder and everything in it. Symbolic links are never
// followed: links inside are removed as links, the files they point to stay.
bool remove_folder(std::string_view folder);

// ---------------------------------------------------------------- listings

struct DirectoryEntry {
    static constexpr std::int32_t archive = 1;
    static constexpr std::int32_t hidden = 2;
    static constexpr std::int32_t read_only = 4;
    static constexpr std::int32_t folder_bit = 8;
    static constexpr std::int32_t system = 16;

    std::int32_t attributes = 0;
    std::string name;
    std::string folder;

    bool is_folder() const { return (attributes & folder_bit) != 0; }
    // join_path(folder, name)
    std::string path() const;
};

// A folder listing by a Windows-style pattern: "folder/*.xml", "saves\*.*".
// The folder part is resolved like every path; the name part matches
// without regard to case ("*" any run, "?" one character; "*.*" matches
// every name). Entries come in name order; "." and ".." are left out.
// All iterators of one listing share its position: a listing is walked once.
class DirectoryListing {
public:
    static constexpr std::int32_t folders = 1;
    static constexpr std::int32_t files = 2;
    static constexpr std::int32_t all = 3;

    explicit DirectoryListing(std::string pattern, std::int32_t kinds = all);
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    class iterator {
    public:
        iterator() = default;
        // Moves to the next entry of a wanted kind; invalid at the end.
        void next();
        DirectoryEntry entry() const;
        bool valid() const { return valid_; }

        iterator& operator++() {
            next();
            return *this;
        }
        DirectoryEntry operator*() const { return entry(); }
        // Only the valid flags compare: an iterator differs from end() while valid.
        bool operator==(const iterator& other) const { return valid_ == other.valid_; }
        bool operator!=(const iterator& other) const { return valid_ != other.valid_; }

    private:
        friend class DirectoryListing;
        DirectoryListing* listing_ = nullptr;
        bool valid_ = false;
    };

    // False when the folder could not be read (the listing is then empty).
    bool started() const { return started_; }
    iterator begin();
    iterator end() { return iterator(); }

private:
    struct Match;
    bool wanted(std::size_t index) const;

    std::string pattern_;
    std::string folder_;
    std::int32_t kinds_;
    bool started_ = false;
    std::size_t position_ = 0;
    std::vector<Match> matches_;
};

}  // namespace tovre
