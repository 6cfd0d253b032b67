// Path texts, special folders, the folder search, folder tools and listings.
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <ostream>

#include "platform/fs.h"
#include "platform/system.h"
#include "tovre/file.h"
#include "tovre/file_log.h"
#include "tovre/log.h"

namespace tovre {

namespace fs = platform::fs;

// ---------------------------------------------------------------- names

bool is_safe_path_name(std::string_view name, PathNameRules rules) {
    // Empty is checked first, so front() below always has a character.
    if (name.empty()) return rules.allow_empty;
    if (name.find('\0') != std::string_view::npos) return false;
    // Any character followed by ':' counts as a drive: "a:b.txt" is rooted.
    const bool rooted = name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':');
    if (rooted && !rules.allow_rooted) return false;
    std::size_t start = 0;
    // The loop checks every step between separators, including the last step and an empty one
    // after a trailing separator. When no separator is left, end becomes size() and start becomes
    // size() + 1, which ends the loop. Example: "a/../b" has the step ".." and is refused; "a..b"
    // is one plain step.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// ---------------------------------------------------------------- PathBuffer

bool PathBuffer::assign(const char* text) {
    return assign(text ? std::string_view(text) : std::string_view());
}

bool PathBuffer::assign(const char* first, const char* last) {
    // A null or reversed range clears the text. In append, the same range is a no-op that answers
    // true.
    if (!first || !last || last < first) return assign(std::string_view());
    return assign(std::string_view(first, static_cast<std::size_t>(last - first)));
}

bool PathBuffer::assign(std::string_view text) {
    // Too long text is refused whole: the text and its length stay as they were, and overflow_
    // stays set until clear().
    if (text.size() > capacity) {
        overflow_ = true;
        return false;
    }
    // memmove lets the source overlap the buffer itself, as when assigning a part of this buffer's
    // own view.
    if (!text.empty()) std::memmove(text_, text.data(), text.size());
    end_ = text.size();
    text_[end_] = '\0';
    return true;
}

bool PathBuffer::append(const char* text) {
    return append(text ? std::string_view(text) : std::string_view());
}

bool PathBuffer::append(const char* first, const char* last) {
    if (!first || !last || last < first) return true;
    return append(std::string_view(first, static_cast<std::size_t>(last - first)));
}

bool PathBuffer::append(std::string_view text) {
    // end_ never exceeds capacity, so the subtraction cannot wrap. With 250 characters, 11 more
    // are refused and 10 more fill the buffer to 260.
    if (text.size() > capacity - end_) {
        overflow_ = true;
        return false;
    }
    if (!text.empty()) std::memmove(text_ + end_, text.data(), text.size());
    end_ += text.size();
    text_[end_] = '\0';
    return true;
}

bool PathBuffer::append(const PathBuffer& other) { return append(other.view()); }

bool PathBuffer::append(std::size_t n, char c) {
    if (n > capacity - end_) {
        overflow_ = true;
        return false;
    }
    std::memset(text_ + end_, c, n);
    end_ += n;
    text_[end_] = '\0';
    return true;
}

void PathBuffer::erase(std::size_t pos, std::ptrdiff_t count) {
    if (pos >= end_) return;
    std::size_t n = end_ - pos;
    // Example: "abcdef" with erase(2, 2) gives "abef". erase(2), or a count past the end, gives
    // "ab".
    if (count >= 0 && static_cast<std::size_t>(count) < n) n = static_cast<std::size_t>(count);
    std::memmove(text_ + pos, text_ + pos + n, end_ - pos - n);
    end_ -= n;
    text_[end_] = '\0';
}

std::ptrdiff_t PathBuffer::find_last_of(const char* chars, std::ptrdiff_t pos) const {
    if (!chars || end_ == 0) return -1;
    // A negative or out-of-range pos starts at the last character.
    std::ptrdiff_t i = (pos < 0 || static_cast<std::size_t>(pos) >= end_)
                           ? static_cast<std::ptrdiff_t>(end_) - 1
                           : pos;
    for (; i >= 0; --i)
        if (std::strchr(chars, text_[i]) && text_[i] != '\0') return i;
    return -1;
}

void PathBuffer::clear() {
    end_ = 0;
    text_[0] = '\0';
    overflow_ = false;
}

// ---------------------------------------------------------------- split and join

PathParts split_path(std::string_view path) {
    PathParts parts;
    // Both separators split. Example: "saves\\slot.1.dat" gives folder "saves", name "slot.1.dat",
    // base "slot.1" and extension ".dat". ".cfg" gives an empty base and the extension ".cfg".
    const std::size_t sep = path.find_last_of("\\/");
    if (sep == std::string_view::npos) {
        parts.name = path;
    } else {
        parts.folder = path.substr(0, sep);
        parts.name = path.substr(sep + 1);
    }
    const std::size_t dot = parts.name.find_last_of('.');
    if (dot == std::string_view::npos) {
        parts.base_name = parts.name;
    } else {
        parts.base_name = parts.name.substr(0, dot);
        parts.extension = parts.name.substr(dot);
    }
    return parts;
}

PathBuffer join_path(std::string_view folder, std::string_view name, std::string_view extension) {
    PathBuffer r;
    // Each step runs only when the one before fitted. A refused step leaves the text built so far
    // and sets overflowed(), which callers must check; open_file_in_folders does.
    bool ok = r.assign(folder);
    if (ok && !folder.empty() && folder.back() != '\\' && folder.back() != '/') ok = r.append("/");
    if (ok) ok = r.append(name);
    if (ok) r.append(extension);
    return r;
}

// ---------------------------------------------------------------- special folders

namespace {

std::int32_t fill(PathBuffer& path, std::string_view text) {
    // Both a missing path and an over-long path clear the buffer, including its overflow flag, so
    // 0 is the only failure answer.
    if (text.empty() || !path.assign(text)) {
        path.clear();
        return 0;
    }
    return static_cast<std::int32_t>(path.size());
}

}  // namespace

std::int32_t module_file_path(PathBuffer& path) { return fill(path, platform::executable_path()); }

std::int32_t current_directory(PathBuffer& path) { return fill(path, fs::current_folder()); }

std::int32_t temp_folder(PathBuffer& path) {
    std::string t = fs::system_temp_folder();
    // An empty folder goes through fill only to get the 0 answer and a cleared buffer.
    if (t.empty()) return fill(path, t);
    if (t.back() != '/') t += '/';
    return fill(path, t);
}

std::int32_t app_data_folder(PathBuffer& path) { return fill(path, platform::app_data_folder()); }

// ---------------------------------------------------------------- lower case

void to_lower(std::string& text, const std::locale& locale) {
    if (text.empty()) return;
    std::use_facet<std::ctype<char>>(locale).tolower(text.data(), text.data() + text.size());
}

std::string to_lower_copy(std::string_view text, const std::locale& locale) {
    std::string r(text);
    to_lower(r, locale);
    return r;
}

void to_lower_into(std::vector<char>& out, std::string_view text, const std::locale& locale) {
    // out is grown, never shrunk. Bytes past text.size() keep their earlier content, so only the
    // first text.size() bytes are the result.
    if (out.size() < text.size()) out.resize(text.size());
    std::copy(text.begin(), text.end(), out.begin());
    if (!text.empty())
        std::use_facet<std::ctype<char>>(locale).tolower(out.data(), out.data() + text.size());
}

// ---------------------------------------------------------------- the folder search

namespace {

// search_mutex guards the override and its flag, private_temp and private_temp_gone.
std::mutex search_mutex;
bool search_override_set = false;
SearchFolders search_override;
std::string private_temp;  // this process's private temporary folder, once made

// The folders are copied under the lock, so one search uses a single snapshot even if
// set_search_folders runs meanwhile. Without an override, the system folders are queried on every
// call.
SearchFolders current_search_folders() {
    std::lock_guard<std::mutex> lock(search_mutex);
    if (search_override_set) return search_override;
    SearchFolders f;
    f.program_folder = platform::executable_folder();
    f.app_data_folder = platform::app_data_folder();
    // The temp step does not read this field: it calls private_temp_folder, which returns the
    // override's temp_folder when one is set.
    f.temp_folder = "";  // made on demand, see private_temp_folder()
    f.use_current_folder = true;
    return f;
}

// Once this is set, private_temp_folder answers empty for good. Writes late in the process's end
// then skip the temp step instead of making a folder that nothing would remove.
bool private_temp_gone = false;  // removed at the process's end

// At the process's end: the private temporary folder goes with what it
// holds (a log written there because the user's folder took none), so that
// a run leaves nothing in the system's temporary folder. A file still open
// there is written to the end all the same; nothing new is made there.
void remove_private_temp_folder() {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(search_mutex);
        // The folder is taken out under the lock and removed outside it, so removing the tree
        // never holds the mutex.
        folder.swap(private_temp);
        private_temp_gone = true;
    }
    if (!folder.empty()) fs::remove_tree(folder);
}

// The private temporary folder of this process: created with an
// unpredictable name and mode 0700 on first use, so that nobody else can
// plant a file or a link there; removed when the process ends.
std::string private_temp_folder() {
    {
        std::lock_guard<std::mutex> lock(search_mutex);
        if (search_override_set) return search_override.temp_folder;
        // After the removal, private_temp is empty and this returns that empty path.
        if (!private_temp.empty() || private_temp_gone) return private_temp;
    }
    // The folder is created without the lock, so two threads may each make one. The result is
    // settled under the lock below. The prefix is "_tovre-" when the program's name is unknown.
    std::string prefix = platform::program_name();
    if (prefix.empty()) prefix = "_tovre";
    prefix += "-";
    const std::string made = fs::create_private_folder("", prefix);
    std::lock_guard<std::mutex> lock(search_mutex);
    if (private_temp.empty() && !made.empty()) {
        private_temp = made;
        // Only the thread whose folder is kept registers the removal, so it is registered once.
        std::atexit(remove_private_temp_folder);
    } else if (!made.empty() && made != private_temp) {
        // The losing thread's folder is new and holds nothing, so removing it as an empty folder
        // is enough.
        fs::remove_empty_folder(made);  // another thread made one first
    }
    return private_temp;
}

// Example: 101 = 2·36 + 29 gives "2t", 36 gives "10", and 0 gives "0" (the do-while writes at
// least one digit).
std::string base36(int n) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string r;
    do {
        r.insert(r.begin(), digits[n % 36]);
        n /= 36;
    } while (n > 0);
    return r;
}

bool try_folder(AbstractFile& file, std::string_view folder, std::string_view base,
                std::string_view extension, std::int32_t mode) {
    PathBuffer path;
    bool ok = path.assign(folder);
    if (ok && !folder.empty() && folder.back() != '\\' && folder.back() != '/') ok = path.append("/");
    // The path is built whole or not at all.
    ok = ok && path.append(base) && path.append(extension);
    if (!ok) return false;  // does not fit: refused, never cut

    // The existing file is moved aside before an output or truncating open replaces its content:
    // "logs/run.txt" becomes "logs/run.prev.txt". The old prev file is deleted first so the rename
    // can take its name. Neither result is checked; the open goes ahead either way.
    if ((mode & (open_mode::output | open_mode::truncate)) && fs::exists(path.view())) {
        PathBuffer prev;
        if (prev.assign(path.view().substr(0, path.size() - extension.size())) && prev.append(".prev") &&
            prev.append(extension)) {
            fs::remove_file(prev.view());
            fs::rename_path(path.view(), prev.view());
        }
    }
    if (file.open_and_keep_mode(path.c_str(), mode)) return true;
    // Reading has no numbered fallback: a name with a number is a different file.
    if (mode & open_mode::input) return false;
    return open_unique_file(file, folder, base, extension, mode);
}

}  // namespace

void set_search_folders(const SearchFolders* folders) {
    std::lock_guard<std::mutex> lock(search_mutex);
    // The folders are copied, so the caller's struct need not outlive the call. With a null
    // pointer, only the flag clears.
    search_override_set = folders != nullptr;
    if (folders) search_override = *folders;
}

bool open_unique_file(AbstractFile& file, std::string_view folder, std::string_view base_name,
                      std::string_view extension, std::int32_t mode) {
    if (file.is_open()) return false;
    for (int n = 1; n <= 101; ++n) {
        // The log entry comes before each retry, so there are at most 100 entries.
        if (n > 1) root_info_log().entry() << "can't create unique file, trying again" << std::endl;
        PathBuffer path;
        bool ok = path.assign(folder);
        if (ok && !folder.empty() && folder.back() != '\\' && folder.back() != '/') ok = path.append("/");
        ok = ok && path.append(base_name) && path.append("_") && path.append(base36(n)) &&
             path.append(extension);
        // A larger n never gives a shorter name, so once a path does not fit, no later one will,
        // and the search ends here.
        if (!ok) return false;
        if (file.open_and_keep_mode(path.c_str(), mode)) return true;
    }
    return false;
}

bool open_file_in_folders(AbstractFile& file, const char* name, std::int32_t mode) {
    if (file.is_open() || !name || !*name) return false;
    const PathParts parts = split_path(name);
    const bool reading = (mode & open_mode::input) != 0;
    // A name that ends in a separator has no file name to open.
    if (parts.name.empty()) return false;

    // A leading separator with no folder part ("/x.txt") means the root folder. For reading, this
    // folder is the only one tried.
    if (!parts.folder.empty() || (name[0] == '/' || name[0] == '\\')) {
        if (try_folder(file, parts.folder.empty() ? std::string_view("/") : parts.folder,
                       parts.base_name, parts.extension, mode))
            return true;
        if (reading) return false;
    }
    const SearchFolders folders = current_search_folders();
    // For reading with a known program folder, that folder is the last one tried, and its result
    // is final.
    if (reading && !folders.program_folder.empty())
        return try_folder(file, folders.program_folder, parts.base_name, parts.extension, mode);

    if (!folders.app_data_folder.empty()) {
        // Example: name "scores.dat" is opened as "<app data>/scores/scores.dat". A sub-folder
        // path that does not fit skips this step.
        PathBuffer sub = join_path(folders.app_data_folder, parts.base_name);
        if (!sub.overflowed() && (fs::is_folder(sub.view()) || fs::create_folders(sub.view())) &&
            try_folder(file, sub.view(), parts.base_name, parts.extension, mode))
            return true;
    }
    if (!reading) {
        // This step runs only for writing. Reading without a program folder goes from step 3
        // straight to the current folder.
        const std::string temp = private_temp_folder();
        if (!temp.empty() && try_folder(file, temp, parts.base_name, parts.extension, mode)) return true;
    }
    if (!folders.use_current_folder) return false;
    return try_folder(file, "./", parts.base_name, parts.extension, mode);
}

// ---------------------------------------------------------------- folder tools

bool file_exists(std::string_view path) {
    // An empty path names nothing and is never passed on.
    if (path.empty()) return false;
    return fs::file_info(path, false).exists;
}

bool delete_file(std::string_view path) {
    if (path.empty()) return false;
    return fs::remove_file(path);
}

bool create_file_folders(const std::string& path) {
    const PathParts parts = split_path(path);
    // A bare file name has no folders to create, so it succeeds at once.
    if (parts.folder.empty()) return true;
    return fs::create_folders(parts.folder);
}

// A null path is treated as empty, so it succeeds with nothing created.
bool create_file_folders(const char* path) { return create_file_folders(std::string(path ? path : "")); }

bool remove_folder(std::string_view folder) {
    if (folder.empty()) return false;
    // One trailing separator is dropped, but not from a bare "/" or "\".
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    return fs::remove_tree(folder);
}

// ---------------------------------------------------------------- listings

struct DirectoryListing::Match {
    fs::DirEntry entry;
};

std::string DirectoryEntry::path() const {
    // Same rule as join_path, without its length limit.
    std::string r = folder;
    if (!r.empty() && r.back() != '\\' && r.back() != '/') r += '/';
    return r + name;
}

DirectoryListing::DirectoryListing(std::string pattern, std::int32_t kinds)
    : pattern_(std::move(pattern)), kinds_(kinds) {
    const PathParts parts = split_path(pattern_);
    folder_ = std::string(parts.folder);
    if (folder_.empty() && !pattern_.empty() && (pattern_[0] == '/' || pattern_[0] == '\\')) folder_ = "/";
    // A pattern that ends in a separator has no name to match: the listing stays empty and
    // started() is false.
    if (parts.name.empty()) return;
    std::vector<fs::DirEntry> entries;
    // list_folder does the matching. On failure, started_ stays false and matches_ stays empty.
    if (!fs::list_folder(folder_, parts.name, entries)) return;
    started_ = true;
    matches_.reserve(entries.size());
    for (fs::DirEntry& e : entries) matches_.push_back(Match{std::move(e)});
}

DirectoryListing::~DirectoryListing() = default;

bool DirectoryListing::wanted(std::size_t index) const {
    const bool folder = matches_[index].entry.is_folder;
    return folder ? (kinds_ & folders) != 0 : (kinds_ & files) != 0;
}

DirectoryListing::iterator DirectoryListing::begin() {
    iterator it;
    it.listing_ = this;
    while (position_ < matches_.size() && !wanted(position_)) ++position_;
    it.valid_ = position_ < matches_.size();
    return it;
}

void DirectoryListing::iterator::next() {
    // next on an invalid iterator does nothing, so stepping past the end is harmless.
    if (!valid_ || !listing_) return;
    DirectoryListing& l = *listing_;
    ++l.position_;
    while (l.position_ < l.matches_.size() && !l.wanted(l.position_)) ++l.position_;
    valid_ = l.position_ < l.matches_.size();
}

DirectoryEntry DirectoryListing::iterator::entry() const {
    DirectoryEntry e;
    if (!valid_ || !listing_ || listing_->position_ >= listing_->matches_.size()) return e;
    const fs::DirEntry& m = listing_->matches_[listing_->position_].entry;
    e.name = m.name;
    e.folder = listing_->folder_;
    // A folder gets only folder_bit and a file gets archive; hidden and read_only are added on
    // top. The system bit is never set here.
    e.attributes = m.is_folder ? DirectoryEntry::folder_bit : DirectoryEntry::archive;
    if (m.hidden) e.attributes |= DirectoryEntry::hidden;
    if (m.read_only) e.attributes |= DirectoryEntry::read_only;
    return e;
}

}  // namespace tovre
