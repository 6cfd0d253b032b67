// Files over system file handles, and the folder search.
#include "tovre/file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/fs.h"
#include "platform/system.h"
#include "tovre/exception.h"
#include "tovre/file_log.h"

namespace tovre {

namespace fs = platform::fs;

// The open_mode bits go to platform::fs unchanged (open_mode_supported, open_with_mode), so each
// must equal the platform bit of the same meaning; any mismatch stops the build.
static_assert(open_mode::append == fs::mode_append && open_mode::at_end == fs::mode_at_end &&
              open_mode::binary == fs::mode_binary && open_mode::input == fs::mode_input &&
              open_mode::output == fs::mode_output && open_mode::truncate == fs::mode_truncate);

// ---------------------------------------------------------------- page size

namespace {
// Zero means the size has not been read yet; file_page_size fills it on first use.
std::atomic<std::size_t> page_size_value{0};
}

std::size_t file_page_size() {
    // Two threads may both see 0 and both ask the system. Each stores what it got, so the race
    // only costs a repeated query. The acquire load pairs with the release store below.
    std::size_t v = page_size_value.load(std::memory_order_acquire);
    if (v == 0) {
        v = platform::page_size();
        // A zero report becomes 4096, so 0 stays the "not read" mark and no caller sizes a buffer
        // by 0.
        if (v == 0) v = 4096;
        page_size_value.store(v, std::memory_order_release);
    }
    return v;
}

// ---------------------------------------------------------------- AbstractFile

AbstractFile::AbstractFile() { file_page_size(); }

AbstractFile::~AbstractFile() = default;

// mode_ and the name are set only after open succeeds, so a failed open leaves the object marked
// closed. A null name is kept as "".
bool AbstractFile::open_and_keep_mode(const char* name, std::int32_t mode) {
    if (!open(name, mode)) return false;
    mode_ = mode;
    opened_name_ = name ? name : "";
    return true;
}

// mode_ is the open flag here: when close fails, mode_ stays set and is_open still answers true.
bool AbstractFile::close_if_open() {
    if (mode_ == 0) return false;
    if (!close()) return false;
    mode_ = 0;
    return true;
}

// Example: "a\nb\n" is 4 characters. In text mode it counts 4 + 2 = 6 bytes, one extra CR per line
// feed; in binary mode it counts 4. A null, empty or reversed range gives 0.
std::int32_t AbstractFile::external_length(const char* first, const char* last) const {
    if (!first || !last || last <= first) return 0;
    const std::ptrdiff_t n = last - first;
    if (mode_ & open_mode::binary) return static_cast<std::int32_t>(n);
    return static_cast<std::int32_t>(n + std::count(first, last, '\n'));
}

// ---------------------------------------------------------------- File

File::File() : error_(std::make_unique<SystemErrorInfo>(0u)) {}

// The second close covers a handle that is still set while mode_ is 0, as after attach or adopt
// with mode 0.
File::~File() {
    close_if_open();
    if (handle_ != invalid_file_handle) close();
}

void File::set_error(std::uint32_t code) { error_->set_code(code); }

const SystemErrorInfo& File::last_error() const { return *error_; }

namespace {

std::string error_text(const SystemErrorInfo& error) {
    char buffer[4096];
    error.text(buffer, sizeof buffer);
    return std::string(buffer);
}

}  // namespace

bool File::open(const char* name, std::int32_t mode) {
    // One handle at a time: opening while open or attached fails and leaves the current handle
    // untouched.
    if (mode_ != 0 || handle_ != invalid_file_handle) return false;
    if (!fs::open_mode_supported(mode)) return false;
    const std::string path = name ? name : "";
    const fs::Handle h = path.empty() ? fs::invalid_handle : fs::open_with_mode(path, mode);
    // An empty name skips the system call. Error 2 is set by hand so that set_error(0) below
    // records "no such file" rather than an earlier, unrelated failure.
    if (path.empty()) fs::set_last_error(2);  // no such file
    if (h == fs::invalid_handle) {
        // set_error(0) must run first, before the string building and logging below can change the
        // system's last error.
        set_error(0);
        const std::string text = "'" + fs::normalize_separators(path) + "' open failed: " + error_text(*error_);
        // A failed open for reading is logged as a warning at level 1. Any other failed open is an
        // error at the channel's own level.
        if (mode & open_mode::input)
            detail::log_io(detail::IoLog::warning, 1, text);
        else
            detail::log_io(detail::IoLog::error, -1, text);
        return false;
    }
    handle_ = h;
    // The handle was opened here, so close() closes it; attach sets this to false instead.
    owns_handle_ = true;
    mode_ = mode;
    opened_name_ = path;
    detail::log_io(detail::IoLog::information, 5, "'" + fs::normalize_separators(path) + "' file opened.");
    return true;
}

bool File::attach(FileHandle handle, std::int32_t mode) {
    if (mode_ != 0 || handle_ != invalid_file_handle || handle == invalid_file_handle) return false;
    handle_ = handle;
    owns_handle_ = false;
    mode_ = mode;
    opened_name_.clear();
    return true;
}

bool File::adopt(FileHandle handle, std::int32_t mode, const std::string& name) {
    if (mode_ != 0 || handle_ != invalid_file_handle || handle == invalid_file_handle) return false;
    handle_ = handle;
    owns_handle_ = true;
    mode_ = mode;
    opened_name_ = name;
    return true;
}

bool File::close() {
    if (handle_ == invalid_file_handle) return false;
    bool ok = true;
    // A handle that is not owned is only forgotten, never closed. The handle is cleared even when
    // closing fails, so a second close returns false instead of retrying.
    if (owns_handle_ && !fs::close_file(handle_)) {
        set_error(0);
        ok = false;
    }
    handle_ = invalid_file_handle;
    owns_handle_ = false;
    return ok;
}

std::int32_t File::size() {
    if (handle_ == invalid_file_handle) return 0;
    const std::int64_t s = fs::file_size(handle_);
    if (s < 0) return 0;
    // Only the low 32 bits are kept: a file of 5368709120 bytes (0x140000000) reports 0x40000000.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(s & 0xffffffffu));
}

bool File::flush() {
    if (handle_ == invalid_file_handle) return false;
    if (fs::sync_file(handle_)) return true;
    // The error is read right after the failed sync, before anything can replace it.
    const int err = fs::last_error();
    if (err == 22 /* EINVAL: pipes and terminals have nothing to flush */) return true;
    set_error(static_cast<std::uint32_t>(err));
    detail::log_io(detail::IoLog::error, -1, "flush failed: " + error_text(*error_));
    return false;
}

std::int32_t File::read(void* buffer, std::int32_t count) {
    if (handle_ == invalid_file_handle || !buffer || count <= 0) return 0;
    char* const bytes = static_cast<char*>(buffer);
    for (;;) {
        const std::int64_t got = fs::read_file(handle_, bytes, static_cast<std::size_t>(count));
        if (got < 0) {
            set_error(0);
            detail::log_io(detail::IoLog::error, -1, "reading failed: " + error_text(*error_));
            return 0;
        }
        std::int32_t n = static_cast<std::int32_t>(got);
        // Binary data and the end of the file (0 bytes) pass through unchanged.
        if ((mode_ & open_mode::binary) || n == 0) return n;

        // A byte 26 ends the text: stop in front of it, also on every later read.
        bool ended = false;
        // Example: 10 bytes are read with byte 26 at index 6. keep is 6, and the file moves back 4
        // bytes, so the next read starts at the 26, keeps 0 bytes and delivers 0.
        if (const void* eof = std::memchr(bytes, 26, static_cast<std::size_t>(n))) {
            const std::int32_t keep = static_cast<std::int32_t>(static_cast<const char*>(eof) - bytes);
            fs::seek_file(handle_, keep - n, fs::SeekFrom::current);
            n = keep;
            ended = true;
        }
        std::int32_t out = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            const char c = bytes[i];
            if (c == '\r') {
                if (i + 1 < n) {
                    if (bytes[i + 1] == '\n') continue;  // CR LF -> LF
                } else if (!ended) {
                    // The last byte read: look at the next byte of the file.
                    char next = 0;
                    // The CR is the last byte read, so one byte is peeked. The file moves back
                    // when a byte was read, so that byte is still delivered by the next read.
                    const std::int64_t peeked = fs::read_file(handle_, &next, 1);
                    if (peeked == 1) fs::seek_file(handle_, -1, fs::SeekFrom::current);
                    if (peeked == 1 && next == '\n') continue;
                }
            }
            bytes[out++] = c;
        }
        // A read of a lone CR whose LF follows in the file delivers nothing
        // here; read on so that it is not taken for the end of the file.
        if (out == 0 && n > 0 && !ended) continue;
        return out;
    }
}

std::int32_t File::write(const void* buffer, std::int32_t count) {
    if (handle_ == invalid_file_handle || !buffer || count <= 0) return 0;
    const char* bytes = static_cast<const char*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        // In append mode, each chunk moves to the end before it is written, not only the first
        // one.
        if (mode_ & open_mode::append) fs::seek_file(handle_, 0, fs::SeekFrom::end);
        const std::int64_t w = fs::write_file(handle_, bytes + done, static_cast<std::size_t>(count - done));
        // A write of 0 bytes sets error 28, so the log and last_error show "no space" rather than
        // an old code. The bytes written before the failure are still returned.
        if (w <= 0) {
            if (w == 0) fs::set_last_error(28);  // no space left on device
            set_error(0);
            detail::log_io(detail::IoLog::error, -1, "writing failed: " + error_text(*error_));
            break;
        }
        done += static_cast<std::int32_t>(w);
    }
    return done;
}

std::int32_t File::seek(std::int32_t offset, std::int32_t direction) {
    if (handle_ == invalid_file_handle) return -1;
    fs::SeekFrom from;
    switch (direction) {
        case seek_from::begin:
            // A negative offset from the beginning is refused before any system call.
            if (offset < 0) return -1;
            from = fs::SeekFrom::begin;
            break;
        case seek_from::current:
            from = fs::SeekFrom::current;
            break;
        case seek_from::end: {
            const std::int64_t s = fs::file_size(handle_);
            // An offset from the end that would land before byte 0 is refused: with size 100, -101
            // fails and -100 moves to 0. When the size is unknown (s < 0), the system decides.
            if (s >= 0 && static_cast<std::int64_t>(offset) < -s) return -1;
            from = fs::SeekFrom::end;
            break;
        }
        default:
            return -1;
    }
    const std::int64_t r = fs::seek_file(handle_, static_cast<std::int64_t>(offset), from);
    if (r < 0) {
        set_error(0);
        return -1;
    }
    // The same low-32-bit cut as in size().
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(r & 0xffffffffu));
}

}  // namespace tovre
