// File system service over POSIX calls: files, status, folders, listings,
// private temporary folders and the case-insensitive path resolver. Lacks
// share modes, drive letters, network paths and 8.3 names (see fs.h).
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <unordered_map>
#include <utility>

namespace platform::fs {

namespace {

// Lowers only the ASCII letters A to Z. Every other byte, including each byte of a multi-byte
// UTF-8 character, passes through unchanged, so case is ignored for ASCII names only.
char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Gives the key form used in Listing::by_folded and in every lookup against it, so "ReadMe.TXT"
// and "readme.txt" both become "readme.txt".
std::string folded(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = fold(c);
    return r;
}

// Orders by folded bytes compared as unsigned, then puts the shorter name first, then falls back
// to raw byte order. The last step keeps names that differ only in case in a fixed order ("A"
// before "a", since 0x41 < 0x61), so std::sort gets a strict ordering.
bool less_without_case(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(fold(a[i]));
        const unsigned char y = static_cast<unsigned char>(fold(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// Reads the realtime clock, the same base as file modification times, so listing_is_current can
// subtract one from the other.
std::int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Seconds and nanoseconds folded into one count, e.g. 5 s and 20 ns give 5000000020.
std::int64_t mtime_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// ---------------------------------------------------------------- the cache

struct Listing {
    // folded name -> real name; the first real name in byte order wins.
    std::unordered_map<std::string, std::string> by_folded;
    // The folder's modification time when it was listed, or 0 when fstat failed.
    std::int64_t folder_mtime = 0;
    // Realtime clock value taken just before the entries were read.
    std::int64_t read_at = 0;
};

// When this many folders are cached, the whole cache is cleared rather than evicting one entry.
constexpr std::size_t max_cached_folders = 4096;
// A listing read less than this long after the folder's last change may have
// missed a change made in the same clock tick: it is only trusted for hits.
constexpr std::int64_t racy_window_ns = 1000000000;

// Guards `cache`. find_in_folder holds it for a whole lookup, including the lstat and folder
// reads.
std::mutex cache_mutex;
std::unordered_map<std::string, Listing> cache;  // absolute folder -> listing
// Counts every successful read_listing; resolver_listing_reads exposes it so callers can see
// whether lookups hit the cache.
std::atomic<std::uint64_t> listing_reads{0};

// Makes cache keys absolute so a relative folder keeps one meaning across set_current_folder. For
// example, cwd "/home/x" and folder "a/b" give "/home/x/a/b", and an empty folder gives the cwd
// itself.
std::string absolute_key(const std::string& folder) {
    if (!folder.empty() && folder[0] == '/') return folder;
    std::string cwd = current_folder();
    if (folder.empty()) return cwd;
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + folder;
}

// "a" gives "" (the current folder), "/a" gives "/", and "/a/b" gives "/a".
std::string parent_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// An empty folder yields the bare name, so relative paths stay relative. A slash is added only
// when missing, so join("/", "x") is "/x", not "//x".
std::string join(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string r = folder;
    if (r.back() != '/') r += '/';
    r += name;
    return r;
}

// Reads a folder into `out`; false when it cannot be read. Caller holds the lock.
bool read_listing(const std::string& key, Listing& out) {
    // errno is restored on every exit, because path resolution runs before the caller's real
    // operation and must not leave a stale error behind.
    const int saved = errno;
    DIR* d = opendir(key.c_str());
    if (!d) {
        errno = saved;
        return false;
    }
    struct stat st {};
    // fstat on the open stream's descriptor reads the time of the very folder being listed, not of
    // whatever the name points to afterwards.
    out.folder_mtime = (fstat(dirfd(d), &st) == 0) ? mtime_ns(st) : 0;
    out.read_at = now_ns();
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    // Names are sorted before insertion because emplace never overwrites. When "Foo" and "foo"
    // both fold to "foo", the first in byte order ("Foo") is the one kept.
    std::sort(names.begin(), names.end());
    out.by_folded.clear();
    for (const std::string& n : names) out.by_folded.emplace(folded(n), n);
    ++listing_reads;
    errno = saved;
    return true;
}

// `known` is the folder's status when the caller has just read it (a
// folder's own, not a link's), which saves asking again.
bool listing_is_current(const std::string& key, const Listing& l, const struct stat* known) {
    // `known` is used only when it describes a folder. An lstat of a link to a folder shows a
    // link, so that case falls back to stat, which follows it.
    struct stat st {};
    if (known && S_ISDIR(known->st_mode))
        st = *known;
    else if (stat(key.c_str(), &st) != 0)
        return false;
    // Any change of the folder's time since the read means names may have been added or removed.
    if (mtime_ns(st) != l.folder_mtime) return false;
    // The listing is trusted for misses only when it was read more than a second after the
    // folder's last change. For example, a change at 10.0 s and a read at 10.5 s give 0.5e9, which
    // is not above 1e9, so a miss triggers a reread.
    return l.read_at - l.folder_mtime > racy_window_ns;
}

// Looks up `name` in the folder `folder` (as resolved so far) without regard
// to case. Returns the real name or an empty string. `folder_status`, when
// given, is the folder's lstat of a moment ago.
std::string find_in_folder(const std::string& folder, std::string_view name,
                           const struct stat* folder_status = nullptr) {
    // Looks up the cache, reading the folder on a first visit. A hit is confirmed with lstat,
    // since the entry may have been renamed or removed since. A miss is accepted when the listing
    // was just read or is still current; otherwise the folder is read again and the lookup is
    // retried. After any reread `just_read` is true, so the loop ends on the next pass.
    const std::string key = absolute_key(folder);
    const std::string f = folded(name);
    const int saved = errno;
    std::string result;
    std::lock_guard<std::mutex> lock(cache_mutex);
    auto it = cache.find(key);
    bool just_read = false;
    auto reread = [&]() {
        if (it == cache.end()) {
            // Cache is full: drop everything rather than track age.
            if (cache.size() >= max_cached_folders) cache.clear();
            it = cache.emplace(key, Listing{}).first;
        }
        just_read = true;
        if (read_listing(key, it->second)) return true;
        // An unreadable folder is not kept, so a later call tries the read again.
        cache.erase(it);
        it = cache.end();
        return false;
    };
    if (it == cache.end() && !reread()) {
        errno = saved;
        return result;
    }
    for (;;) {
        auto hit = it->second.by_folded.find(f);
        if (hit != it->second.by_folded.end()) {
            struct stat st {};
            // The check uses `folder` as given (possibly relative), which names the same place as
            // `key` for the current folder.
            if (lstat(join(folder, hit->second).c_str(), &st) == 0) {
                result = hit->second;
                break;
            }
            // A listing read a moment ago already names a missing entry, so a further read would
            // not help.
            if (just_read) break;  // read a moment ago, and gone already
        } else if (just_read || listing_is_current(key, it->second, folder_status)) {
            break;
        }
        // Stale hit, or a miss on a listing that may be out of date: read once more and retry.
        if (!reread()) break;
    }
    errno = saved;
    return result;
}

// Drops the parent folder's listing after a call adds or removes a name in it, so the next
// case-insensitive lookup reads it afresh.
void forget_folder_of(const std::string& resolved) {
    const std::string key = absolute_key(parent_of(resolved));
    std::lock_guard<std::mutex> lock(cache_mutex);
    cache.erase(key);
}

// Drops the folder's own listing, its parent's, and every cached folder below it. The '/' test
// keeps "/a/bc" when forgetting "/a/b".
void forget_tree(const std::string& resolved) {
    const std::string key = absolute_key(resolved);
    const std::string parent = absolute_key(parent_of(resolved));
    std::lock_guard<std::mutex> lock(cache_mutex);
    for (auto it = cache.begin(); it != cache.end();) {
        const std::string& k = it->first;
        const bool inside = k == key || k == parent ||
                            (k.size() > key.size() && k.compare(0, key.size(), key) == 0 &&
                             k[key.size()] == '/');
        it = inside ? cache.erase(it) : std::next(it);
    }
}

// Uses lstat, so a dangling link still counts as an existing name. errno is left as it was.
bool path_exists_nofollow(const std::string& path) {
    struct stat st {};
    const int saved = errno;
    const bool r = lstat(path.c_str(), &st) == 0;
    errno = saved;
    return r;
}

// "/a/b" gives "b", and a path with no slash is returned whole.
std::string name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Injected failures per operation (see inject_fault); `faults_armed` keeps
// the calls without any at one relaxed load.
struct Fault {
    // `error` is the errno to report, `count` how many calls still fail, and `skip` how many calls
    // pass before the first failure.
    int error = 0;
    int count = 0;
    int skip = 0;
};
// Stays true from the first injection until clear_faults, even once every count has run out.
std::atomic<bool> faults_armed{false};
std::mutex fault_mutex;
// One slot per FaultOp, indexed by the enum's integer value.
Fault faults[6];
// Folders that take nothing new (inject_read_only_folder), resolved, with
// their error.
std::vector<std::pair<std::string, int>> read_only_folders;

// True (errno set) when this call of the operation is to fail.
bool injected(FaultOp op) {
    // `count` is checked before `skip`, so skipping only happens while failures remain. With
    // skip=2 and count=1, the first two calls pass, the third fails with `error`, and later calls
    // pass.
    if (!faults_armed.load(std::memory_order_relaxed)) return false;
    std::lock_guard<std::mutex> lock(fault_mutex);
    Fault& f = faults[static_cast<int>(op)];
    if (f.count <= 0) return false;
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    --f.count;
    errno = f.error;
    return true;
}

// True (errno set) when `path` (resolved) lies inside a folder that takes
// nothing new.
bool inside_read_only_folder(std::string_view path) {
    // Matches only paths strictly inside a listed folder. For "/data", "/data/x" matches, while
    // "/data" itself and "/database" do not; a listed "/" matches through its trailing slash.
    if (!faults_armed.load(std::memory_order_relaxed)) return false;
    std::lock_guard<std::mutex> lock(fault_mutex);
    for (const auto& [folder, error] : read_only_folders) {
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            (folder.back() == '/' || path[folder.size()] == '/')) {
            errno = error;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- failure injection

void inject_fault(FaultOp op, int error, int count, int skip) {
    // Replaces any earlier setting for the same operation.
    std::lock_guard<std::mutex> lock(fault_mutex);
    faults[static_cast<int>(op)] = Fault{error, count, skip};
    faults_armed.store(true, std::memory_order_relaxed);
}

void inject_read_only_folder(std::string_view folder, int error) {
    // The folder is resolved the same way the checked paths will be. Trailing slashes are trimmed
    // so the prefix test in inside_read_only_folder works, but a lone "/" is kept.
    std::string real = resolve_path(folder);
    while (real.size() > 1 && real.back() == '/') real.pop_back();
    // Only an empty input resolves to an empty string; nothing is recorded then.
    if (real.empty()) return;
    std::lock_guard<std::mutex> lock(fault_mutex);
    read_only_folders.emplace_back(real, error);
    faults_armed.store(true, std::memory_order_relaxed);
}

// Resets every operation's fault, the read-only folders and the armed flag, so later calls skip
// the fault mutex again.
void clear_faults() {
    std::lock_guard<std::mutex> lock(fault_mutex);
    for (Fault& f : faults) f = Fault{};
    read_only_folders.clear();
    faults_armed.store(false, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- paths

std::string normalize_separators(std::string_view path) {
    // Accepts '/' and '\\' alike, collapses runs of separators, drops "." components and keeps
    // ".." as text. For example, "\\a//./b\\" gives "/a/b", "./" gives ".", and "" gives "".
    std::string out;
    out.reserve(path.size());
    const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    if (absolute) out += '/';
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && (path[i] == '/' || path[i] == '\\')) ++i;
        std::size_t j = i;
        while (j < path.size() && path[j] != '/' && path[j] != '\\') ++j;
        if (j > i) {
            const std::string_view comp = path.substr(i, j - i);
            if (comp != ".") {
                if (!out.empty() && out.back() != '/') out += '/';
                out += comp;
            }
        }
        i = j;
    }
    // A non-empty path made only of "." components or separators that are not leading becomes ".",
    // so only an empty input yields an empty result.
    if (out.empty() && !path.empty()) out = ".";
    return out;
}

// Returns the path with each missing component replaced by an existing name that differs only in
// ASCII case. Components after the first one that matches nothing are kept as written, so a path
// to something not yet created still resolves. ".." is never collapsed.
std::string resolve_path(std::string_view path) {
    const std::string norm = normalize_separators(path);
    if (norm.empty() || norm == "." || norm == "/") return norm;
    const int saved = errno;
    // The usual cases in one or two lookups: the name exists as written (so
    // does every folder on its way), or its folder does and only the last
    // component is looked up in the folder's listing. Either gives what the
    // walk below would.
    {
        struct stat st {};
        // The path exists exactly as written, so no listing is needed.
        if (lstat(norm.c_str(), &st) == 0) {
            errno = saved;
            return norm;
        }
        // lstat's error, kept because only ENOENT means the last name may exist under another
        // case.
        const int err = errno;
        const std::size_t slash = norm.find_last_of('/');
        // slash > 0 excludes "/name", whose folder is the root; that case takes the full walk
        // below.
        if (slash != std::string::npos && slash > 0) {
            const std::string folder = norm.substr(0, slash);
            const std::string_view last(norm.data() + slash + 1, norm.size() - slash - 1);
            // ".." is never looked up by case: it is not in any listing.
            if (last != ".." && lstat(folder.c_str(), &st) == 0) {
                // Other errors, such as ENOTDIR or EACCES, keep the name as written without
                // reading the folder.
                const std::string found = err == ENOENT ? find_in_folder(folder, last, &st) : std::string();
                errno = saved;
                return join(folder, found.empty() ? last : std::string_view(found));
            }
        }
    }
    // An absolute path starts the walk at "/", so `i` skips the leading slash.
    std::string real = norm[0] == '/' ? "/" : "";
    bool on_disk = true;  // every component so far names a real entry
    std::size_t i = real.size();
    // `<=` lets the last component, which has no slash after it, be handled with j = size.
    while (i <= norm.size()) {
        std::size_t j = norm.find('/', i);
        if (j == std::string::npos) j = norm.size();
        const std::string_view comp(norm.data() + i, j - i);
        if (!comp.empty()) {
            std::string next = join(real, comp);
            // Once one component is missing, no later component can exist, so the rest are
            // appended without further lookups.
            if (on_disk && comp != "..") {
                struct stat st {};
                if (lstat(next.c_str(), &st) != 0) {
                    const int err = errno;
                    std::string found;
                    // As in the fast path, only a plain "no such entry" is worth a
                    // case-insensitive search.
                    if (err == ENOENT) found = find_in_folder(real, comp);
                    if (!found.empty()) {
                        next = join(real, found);
                    } else {
                        on_disk = false;
                    }
                }
            }
            real = std::move(next);
        }
        i = j + 1;
    }
    errno = saved;
    return real;
}

// Forces every later lookup to reread its folder, e.g. after changes made outside these functions.
void clear_resolver_cache() {
    std::lock_guard<std::mutex> lock(cache_mutex);
    cache.clear();
}

std::uint64_t resolver_listing_reads() { return listing_reads.load(); }

// '*' matches any run of characters, '?' matches exactly one, and other characters compare
// ignoring ASCII case.
bool wildcard_match(std::string_view pattern, std::string_view name) {
    // Iterative matcher with one back-tracking point for the last "*".
    auto match = [](std::string_view p, std::string_view n) {
        std::size_t pi = 0, ni = 0;
        std::size_t star = std::string_view::npos, star_n = 0;
        while (ni < n.size()) {
            if (pi < p.size() && (p[pi] == '?' || fold(p[pi]) == fold(n[ni]))) {
                ++pi;
                ++ni;
            } else if (pi < p.size() && p[pi] == '*') {
                star = pi++;
                star_n = ni;
            } else if (star != std::string_view::npos) {
                // Mismatch after a star: let the star swallow one more character and retry from
                // there. For example, "a*c" against "abbc" retries at each 'b' until the final 'c'
                // lines up.
                pi = star + 1;
                ni = ++star_n;
            } else {
                return false;
            }
        }
        while (pi < p.size() && p[pi] == '*') ++pi;
        return pi == p.size();
    };
    if (match(pattern, name)) return true;
    // A pattern ending in ".*" also matches a name with no dot, by trying again without those two
    // characters, so "data.*" matches "data" and "*.*" matches "README".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return match(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

// ---------------------------------------------------------------- errors

int last_error() { return errno; }
// errno is per thread, so the last error is per thread too.
void set_last_error(int code) { errno = code; }

// ---------------------------------------------------------------- files

Handle open_file(std::string_view path, Access access, Creation creation) {
    // The caller's path is resolved first, so a file opens even when its name differs in case.
    const std::string real = resolve_path(path);
    // resolve_path gives an empty string only for an empty path.
    if (real.empty()) {
        errno = ENOENT;
        return invalid_handle;
    }
    // O_CLOEXEC keeps descriptors out of programs started by exec.
    int flags = O_CLOEXEC;
    switch (access) {
        case Access::read: flags |= O_RDONLY; break;
        case Access::write: flags |= O_WRONLY; break;
        case Access::read_write: flags |= O_RDWR; break;
    }
    switch (creation) {
        case Creation::must_exist: break;
        case Creation::open_or_create: flags |= O_CREAT; break;
        case Creation::create_new: flags |= O_CREAT | O_EXCL; break;
        case Creation::truncate: flags |= O_CREAT | O_TRUNC; break;
    }
    const bool may_create = (flags & O_CREAT) != 0;
    // Whether the name existed is needed only when the call may create it; it decides both the
    // fault checks and the cache invalidation below.
    const bool existed = may_create ? path_exists_nofollow(real) : true;
    // Injected create faults and read-only folders refuse only a file that would be new; opening
    // an existing file is not affected.
    if (!existed && (injected(FaultOp::create) || inside_read_only_folder(real))) return invalid_handle;
    // Folders open read-only on POSIX; as files they are refused.
    const int fd = open(real.c_str(), flags, 0666);
    if (fd < 0) return invalid_handle;
    struct stat st {};
    // Opening a folder read-only succeeds on POSIX, so the descriptor's type is checked
    // afterwards.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return invalid_handle;
    }
    // Only a newly created name changes the parent's listing.
    if (!existed) forget_folder_of(real);
    return fd;
}

// at_end and binary never affect the choice. Every other combination is refused; for example,
// input alone with truncate, or input, output and append together, give false.
bool open_mode_supported(int mode) {
    switch (mode & ~(mode_at_end | mode_binary)) {
        case mode_input:
        case mode_output:
        case mode_output | mode_append:
        case mode_input | mode_output:
        case mode_output | mode_truncate:
        case mode_input | mode_output | mode_truncate:
            return true;
        default:
            return false;
    }
}

Handle open_with_mode(std::string_view path, int mode) {
    if (!open_mode_supported(mode)) {
        errno = EINVAL;
        return invalid_handle;
    }
    // Append is removed here too, since it is applied afterwards with fcntl rather than through
    // open_file.
    const int plain = mode & ~(mode_at_end | mode_binary | mode_append);
    Access access = Access::read;
    // output alone means write-only, and output with input means read-write.
    if (plain & mode_output) access = (plain & mode_input) ? Access::read_write : Access::write;
    Creation creation = Creation::must_exist;
    // For example, mode_output|mode_append opens write-only with open_or_create, then turns on
    // O_APPEND.
    if (plain & mode_output) creation = (plain & mode_truncate) ? Creation::truncate : Creation::open_or_create;
    const Handle h = open_file(path, access, creation);
    if (h == invalid_handle) return h;
    if (mode & mode_append) {
        const int flags = fcntl(h, F_GETFL);
        // The descriptor is closed on failure, and errno is saved first so close cannot overwrite
        // it.
        if (flags < 0 || fcntl(h, F_SETFL, flags | O_APPEND) != 0) {
            const int err = errno;
            close(h);
            errno = err;
            return invalid_handle;
        }
    }
    // at_end moves the position once, at open; unlike O_APPEND, later writes are not forced to the
    // end.
    if ((mode & mode_at_end) && lseek(h, 0, SEEK_END) < 0) {
        const int err = errno;
        close(h);
        errno = err;
        return invalid_handle;
    }
    return h;
}

bool close_file(Handle handle) {
    if (handle < 0) {
        errno = EBADF;
        return false;
    }
    // An injected close fault still closes the descriptor, so nothing leaks, and then reports the
    // injected errno.
    if (injected(FaultOp::close)) {
        const int err = errno;
        close(handle);
        errno = err;
        return false;
    }
    return close(handle) == 0;
}

// Retries only when a signal interrupts the read. A short count is returned as is, and 0 means end
// of file.
std::int64_t read_file(Handle handle, void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t n = read(handle, buffer, count);
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

std::int64_t write_file(Handle handle, const void* buffer, std::size_t count) {
    // An injected fault fails before any byte is written. Short writes are returned as is, and
    // callers loop (see copy_file_bytes).
    if (injected(FaultOp::write)) return -1;
    for (;;) {
        const ssize_t n = write(handle, buffer, count);
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

// Returns the new offset from the start of the file, or -1 with errno from lseek.
std::int64_t seek_file(Handle handle, std::int64_t offset, SeekFrom from) {
    int whence = SEEK_SET;
    if (from == SeekFrom::current) whence = SEEK_CUR;
    if (from == SeekFrom::end) whence = SEEK_END;
    const off_t r = lseek(handle, static_cast<off_t>(offset), whence);
    return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

std::int64_t file_size(Handle handle) {
    struct stat st {};
    if (fstat(handle, &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// errno is left untouched, so this can be asked between other calls without changing the reported
// error.
bool is_folder_handle(Handle handle) {
    struct stat st {};
    const int saved = errno;
    const bool folder = fstat(handle, &st) == 0 && S_ISDIR(st.st_mode);
    errno = saved;
    return folder;
}

// Retries only on EINTR. The length may grow the file as well as shrink it.
bool resize_file(Handle handle, std::int64_t length) {
    for (;;) {
        if (ftruncate(handle, static_cast<off_t>(length)) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// An injected fault fails without calling fsync.
bool sync_file(Handle handle) {
    if (injected(FaultOp::sync)) return false;
    return fsync(handle) == 0;
}

// ---------------------------------------------------------------- status

FileInfo file_info(std::string_view path, bool follow_links) {
    // `exists` is set only after lstat, and, when following a link, stat too, have succeeded;
    // otherwise the returned info keeps its defaults and errno holds the error.
    FileInfo info;
    const std::string real = resolve_path(path);
    if (real.empty()) {
        errno = ENOENT;
        return info;
    }
    struct stat lst {};
    if (lstat(real.c_str(), &lst) != 0) return info;
    info.is_symlink = S_ISLNK(lst.st_mode);
    struct stat st = lst;
    // Following a dangling link fails here, so such a path reports as not existing.
    if (follow_links && info.is_symlink && stat(real.c_str(), &st) != 0) return info;
    info.exists = true;
    info.is_folder = S_ISDIR(st.st_mode);
    // Only the owner's write bit is consulted.
    info.read_only = (st.st_mode & S_IWUSR) == 0;
    const std::string name = name_of(real);
    // Names starting with a dot count as hidden, except "." and "..".
    info.hidden = !name.empty() && name[0] == '.' && name != "." && name != "..";
    info.size = static_cast<std::int64_t>(st.st_size);
    info.modified_ns = mtime_ns(st);
    return info;
}

// Follows links, so a dangling link reports false.
bool exists(std::string_view path) { return file_info(path, true).exists; }

bool is_folder(std::string_view path) {
    const FileInfo i = file_info(path, true);
    return i.exists && i.is_folder;
}

// ---------------------------------------------------------------- changes

bool create_folder(std::string_view path) {
    const std::string real = resolve_path(path);
    if (real.empty()) {
        errno = ENOENT;
        return false;
    }
    // Injected faults and read-only folders are checked before mkdir, so nothing is created when
    // they apply.
    if (injected(FaultOp::create) || inside_read_only_folder(real)) return false;
    if (mkdir(real.c_str(), 0777) != 0) return false;
    forget_folder_of(real);
    return true;
}

// Creates each missing folder along the path in turn. For example, "/a/b/c" checks "/a", then
// "/a/b", then "/a/b/c"; a relative path starts from "" so its components stay relative.
bool create_folders(std::string_view path) {
    const std::string real = resolve_path(path);
    if (real.empty()) {
        errno = ENOENT;
        return false;
    }
    std::string sofar;
    std::size_t i = 0;
    if (real[0] == '/') {
        sofar = "/";
        i = 1;
    }
    while (i <= real.size()) {
        std::size_t j = real.find('/', i);
        if (j == std::string::npos) j = real.size();
        if (j > i) {
            sofar = join(sofar, std::string_view(real).substr(i, j - i));
            struct stat st {};
            // stat follows links, so a link to a folder is accepted as a step on the way.
            if (stat(sofar.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) {
                    errno = ENOTDIR;
                    return false;
                }
            } else if (injected(FaultOp::create) || inside_read_only_folder(sofar) ||
                       (mkdir(sofar.c_str(), 0777) != 0 && errno != EEXIST)) {
                return false;
            } else {
                forget_folder_of(sofar);
            }
        }
        i = j + 1;
    }
    return true;
}

bool remove_file(std::string_view path) {
    const std::string real = resolve_path(path);
    if (real.empty()) {
        errno = ENOENT;
        return false;
    }
    // A file inside a read-only folder is refused before unlink, with that folder's error.
    if (inside_read_only_folder(real) || unlink(real.c_str()) != 0) return false;
    forget_folder_of(real);
    return true;
}

bool remove_empty_folder(std::string_view path) {
    const std::string real = resolve_path(path);
    if (real.empty()) {
        errno = ENOENT;
        return false;
    }
    if (rmdir(real.c_str()) != 0) return false;
    // forget_tree rather than forget_folder_of: the removed folder's own listing and any below it
    // are gone too.
    forget_tree(real);
    return true;
}

namespace {

// Removes the folder `name` found in the folder `parent_fd`; the entry was
// seen as a real folder (not a link). Every open is O_NOFOLLOW, so a link
// swapped in meanwhile is never followed.
bool remove_tree_at(int parent_fd, const char* name, int depth) {
    // Nesting deeper than 256 levels stops with ELOOP instead of using ever more descriptors and
    // stack.
    if (depth > 256) {
        errno = ELOOP;
        return false;
    }
    // O_DIRECTORY|O_NOFOLLOW makes the open fail if `name` is now a link or not a folder.
    const int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // fdopendir takes over `fd`, and closedir below closes it; it is closed directly only when
    // fdopendir fails.
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    // Names are gathered before any removal, so deleting entries cannot disturb the readdir walk.
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    bool ok = true;
    int err = 0;
    for (const std::string& n : names) {
        struct stat st {};
        // An entry that vanished meanwhile is not an error, since it needed removing anyway.
        if (fstatat(dirfd(d), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                ok = false;
                err = errno;
            }
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!remove_tree_at(dirfd(d), n.c_str(), depth + 1)) {
                ok = false;
                err = errno;
            }
        } else if (unlinkat(dirfd(d), n.c_str(), 0) != 0 && errno != ENOENT) {
            ok = false;
            err = errno;
        }
    }
    closedir(d);
    // The folder itself goes last, once its contents are gone. errno reports the last entry that
    // failed, or this removal's error when every entry succeeded.
    if (unlinkat(parent_fd, name, AT_REMOVEDIR) != 0) {
        if (ok) err = errno;
        ok = false;
    }
    if (!ok) errno = err;
    return ok;
}

}  // namespace

bool remove_tree(std::string_view path) {
    const std::string real = resolve_path(path);
    if (real.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st {};
    // lstat, so a link named by `path` is judged by itself, not by its target.
    if (lstat(real.c_str(), &st) != 0) return false;
    bool ok;
    if (S_ISLNK(st.st_mode)) {
        // A link is removed as a name; its target is left alone.
        ok = unlink(real.c_str()) == 0;
    } else if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    } else {
        // AT_FDCWD lets a relative resolved path work the same as an absolute one.
        ok = remove_tree_at(AT_FDCWD, real.c_str(), 0);
    }
    // errno is saved because forget_tree may call getcwd through absolute_key.
    const int err = errno;
    forget_tree(real);
    errno = err;
    return ok;
}

namespace {

// Both paths resolved; false (ENOENT) when either is empty.
bool resolve_move_paths(std::string_view from, std::string_view to, std::string& real_from, std::string& real_to) {
    // Both paths are resolved before either is checked, so the outputs are always filled.
    real_from = resolve_path(from);
    real_to = resolve_path(to);
    if (!real_from.empty() && !real_to.empty()) return true;
    errno = ENOENT;
    return false;
}

}  // namespace

bool rename_path(std::string_view from, std::string_view to) {
    std::string real_from, real_to;
    if (!resolve_move_paths(from, to, real_from, real_to)) return false;
    // Both ends are checked, since a rename removes a name from one folder and adds one to
    // another.
    if (injected(FaultOp::rename) || inside_read_only_folder(real_from) || inside_read_only_folder(real_to))
        return false;
    if (rename(real_from.c_str(), real_to.c_str()) != 0) return false;
    // Renaming a folder invalidates every cached listing at or below its old path, as well as the
    // listing of the folder that lost the name.
    forget_tree(real_from);
    forget_folder_of(real_to);
    return true;
}

namespace {

// Copies a regular file's bytes into `to`, opened as `creation` says, and
// flushes them to the device. `opened` tells whether `to` was opened (and,
// with create_new, made by this call).
bool copy_file_bytes(std::string_view from, std::string_view to, Creation creation, bool& opened) {
    // With create_new, an existing `to` fails the open with `opened` still false, so the caller
    // knows nothing was made.
    opened = false;
    const Handle in = open_file(from, Access::read, Creation::must_exist);
    if (in == invalid_handle) return false;
    const Handle out = open_file(to, Access::write, creation);
    if (out == invalid_handle) {
        const int err = errno;
        close(in);
        errno = err;
        return false;
    }
    opened = true;
    // Copies in 64 KiB blocks.
    std::vector<char> buf(65536);
    bool ok = true;
    for (;;) {
        const std::int64_t n = read_file(in, buf.data(), buf.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        std::int64_t done = 0;
        // The inner loop finishes each block across short writes. A write of 0 counts as failure,
        // since it would otherwise loop without progress.
        while (done < n) {
            const std::int64_t w = write_file(out, buf.data() + done, static_cast<std::size_t>(n - done));
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    // The first failure's errno is kept, before fsync and close can overwrite it.
    int err = ok ? 0 : errno;
    if (ok && fsync(out) != 0) {
        ok = false;
        err = errno;
    }
    close(in);
    // A close error counts only when nothing failed before it.
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) errno = err;
    return ok;
}

}  // namespace

// Truncate creates `to` if missing and overwrites it otherwise. The reported `opened` is not
// needed here.
bool copy_file(std::string_view from, std::string_view to) {
    bool opened = false;
    return copy_file_bytes(from, to, Creation::truncate, opened);
}

// Moves `from` to `to`, refusing with EEXIST when `to` exists. It tries, in turn, a no-replace
// rename, a hard link then unlink, and finally a byte copy then unlink. Either way, the cached
// listings of both ends are dropped.
bool move_without_replacing(std::string_view from, std::string_view to) {
    std::string real_from, real_to;
    if (!resolve_move_paths(from, to, real_from, real_to)) return false;
    int err = 0;
    // A move fault is consumed first; a rename fault is consulted only if no move fault fired.
    if (injected(FaultOp::move) || injected(FaultOp::rename) || inside_read_only_folder(real_from) ||
        inside_read_only_folder(real_to))
        err = errno;
    else if (renameat2(AT_FDCWD, real_from.c_str(), AT_FDCWD, real_to.c_str(), RENAME_NOREPLACE) != 0) err = errno;
    // These errors mean the file system cannot honour RENAME_NOREPLACE.
    if (err == EINVAL || err == ENOSYS) {
        // A file system that cannot refuse in a rename: a new link is never
        // made over an existing name either.
        err = link(real_from.c_str(), real_to.c_str()) == 0 ? 0 : errno;
        // If the source cannot be unlinked, the new link is removed again so only the original
        // name remains.
        if (err == 0 && unlink(real_from.c_str()) != 0) {
            err = errno;
            unlink(real_to.c_str());
        }
        // These errors mean the file system has no hard links, so the copy below is tried.
        if (err == EPERM || err == EOPNOTSUPP) err = EXDEV;  // no hard links there: copy
    }
    // Different file systems: copy with create_new, so an existing `to` is still refused.
    if (err == EXDEV) {
        bool made = false;
        err = copy_file_bytes(real_from, real_to, Creation::create_new, made) ? 0 : errno;
        // The source goes only after its copy has been flushed and closed.
        if (err == 0 && unlink(real_from.c_str()) != 0) err = errno;
        // Only a copy this call made goes.
        if (err != 0 && made) unlink(real_to.c_str());
    }
    // Both listings are dropped whatever the outcome, since a partial attempt may have changed
    // either folder.
    forget_tree(real_from);
    forget_folder_of(real_to);
    errno = err;
    return err == 0;
}

// stat follows links, so the target's mode is changed. The permission and special bits are kept
// and only the owner's write bit is added; for example, 0444 becomes 0644. An already writable
// file returns true unchanged.
bool make_writable(std::string_view path) {
    const std::string real = resolve_path(path);
    struct stat st {};
    if (real.empty() || stat(real.c_str(), &st) != 0) return false;
    if (st.st_mode & S_IWUSR) return true;
    return chmod(real.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

// ---------------------------------------------------------------- folders

bool list_folder(std::string_view folder, std::string_view pattern,
                 std::vector<DirEntry>& entries) {
    // Clearing first means a failure leaves `entries` empty.
    entries.clear();
    std::string real = resolve_path(folder);
    if (real.empty()) real = ".";
    DIR* d = opendir(real.c_str());
    if (!d) return false;
    std::vector<DirEntry> found;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // Names not matching `pattern` are skipped before any stat.
        if (!wildcard_match(pattern, e->d_name)) continue;
        DirEntry entry;
        entry.name = e->d_name;
        struct stat st {};
        // When this stat fails, the entry keeps its default flags.
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.is_symlink = S_ISLNK(st.st_mode);
            if (entry.is_symlink) {
                struct stat target {};
                // A link to a folder reports is_folder and is_symlink together. A dangling link
                // keeps the link's own mode.
                if (fstatat(dirfd(d), e->d_name, &target, 0) == 0) st = target;
            }
            entry.is_folder = S_ISDIR(st.st_mode);
            entry.read_only = (st.st_mode & S_IWUSR) == 0;
        }
        // The name here is never empty; "." and ".." were skipped above.
        entry.hidden = entry.name[0] == '.';
        found.push_back(std::move(entry));
    }
    closedir(d);
    // Sorted ignoring case, with byte order breaking ties: "b", "A", "a" give "A", "a", "b".
    std::sort(found.begin(), found.end(),
              [](const DirEntry& a, const DirEntry& b) { return less_without_case(a.name, b.name); });
    // `entries` is filled only once the whole listing has been read and sorted.
    entries = std::move(found);
    return true;
}

// Doubles the buffer from 4096 bytes while getcwd reports ERANGE. The last attempt is 2 MiB; after
// that, or on any other error, it returns an empty string.
std::string current_folder() {
    std::vector<char> buf(4096);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
        if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
}

bool set_current_folder(std::string_view path) {
    const std::string real = resolve_path(path);
    if (real.empty()) {
        errno = ENOENT;
        return false;
    }
    // The cache needs no change here, since absolute_key builds keys from the current folder on
    // every lookup.
    return chdir(real.c_str()) == 0;
}

// TMPDIR is used only when it is absolute. Trailing slashes are trimmed, but "/" alone is kept;
// for example, "/var/tmp//" gives "/var/tmp".
std::string system_temp_folder() {
    const char* t = std::getenv("TMPDIR");
    std::string r = (t && *t == '/') ? std::string(t) : std::string("/tmp");
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    return r;
}

std::string create_private_folder(std::string_view parent, std::string_view prefix) {
    std::string base = parent.empty() ? system_temp_folder() : resolve_path(parent);
    // mkdtemp replaces the six trailing X characters and creates the folder with mode 0700.
    std::string tmpl = join(base, prefix) + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // Failure returns an empty string, with errno set by mkdtemp.
    if (!mkdtemp(buf.data())) return std::string();
    std::string r(buf.data());
    // The parent's listing now lacks the new folder, so it is dropped.
    forget_folder_of(r);
    return r;
}

Handle create_unique_file(std::string_view folder, std::string_view prefix, std::string& path) {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string base = resolve_path(folder);
    // Seeded once per thread from random_device mixed with the clock, so threads do not produce
    // the same names.
    thread_local std::mt19937_64 rng{std::random_device{}() ^
                                     static_cast<std::uint64_t>(now_ns())};
    // Faults are checked once, before any attempt. The read-only test uses the prefix's path so it
    // sees the folder the file would land in.
    if (injected(FaultOp::create) || inside_read_only_folder(join(base, prefix))) return invalid_handle;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(prefix);
        // Ten characters from the 36 above give 36^10 possible names per prefix.
        for (int k = 0; k < 10; ++k) name += digits[rng() % 36];
        const std::string candidate = join(base, name);
        // O_EXCL makes the open fail rather than reuse an existing file.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            path = candidate;
            forget_folder_of(candidate);
            return fd;
        }
        // Only a name collision is retried; any other error ends the call at once. `path` is set
        // only on success.
        if (errno != EEXIST) return invalid_handle;
    }
    // All 100 attempts collided with existing names.
    errno = EEXIST;
    return invalid_handle;
}

// fsync on the folder itself makes recent creations, renames and removals in it durable.
bool sync_folder(std::string_view folder) {
    std::string real = resolve_path(folder);
    if (real.empty()) real = ".";
    const int fd = open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    // errno from fsync is saved, because close could change it.
    const int err = errno;
    close(fd);
    if (!ok) errno = err;
    return ok;
}

}  // namespace platform::fs
