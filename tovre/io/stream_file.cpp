// Object streams on files, saves through a temporary file, archive streams.
#include "tovre/io/stream_file.h"

#include "platform/fs.h"
#include "tovre/atomic_save.h"
#include "tovre/exception.h"
#include "tovre/file.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream_log.h"
#include "tovre/registry.h"

namespace tovre::io {

FStreamMixin::FStreamMixin() : file_buf_(std::make_unique<FileBuf>()) {}
FStreamMixin::~FStreamMixin() = default;

ArcStreamMixin::ArcStreamMixin() = default;
ArcStreamMixin::~ArcStreamMixin() = default;

namespace {

// Reports a file that did not open: detail the name (as the file layer
// names it in the log: "/" only), next the file's error.
void open_failed(Stream& stream, const std::string& file_name, const ErrorInfo* error) {
    const std::string shown = platform::fs::normalize_separators(file_name);
    ErrorInfo info(shown.c_str(), error);
    stream.set_state(Stream::failbit, &info);
}

}  // namespace

// Binds the stream to the file buffer and opens the file; the stream is positioned by locate_ only
// after a successful open.
bool Stream::open_file_(FileBuf& file, const std::string& file_name, std::uint32_t mode, std::uint32_t mask,
                        bool input) {
    // Reopening closes the previous file and resets the stream before the buffer is rebound, so
    // nothing carries over from the earlier file.
    if (file.is_open()) {
        file.close();
        reset();
    }
    buffer_ = &file;
    // The state is cleared before the new mask is set, so bits left over from a previous file do
    // not count against the new mask.
    reset_state_(goodbit);
    set_mask(mask);
    file_name_ = file_name;
    // Binary is always added to the caller's mode. For example, a caller passing 48 opens with
    // out, truncate and binary.
    if (!file.open(file_name.c_str(), static_cast<std::int32_t>(mode | mode_binary))) {
        open_failed(*this, file_name, file.last_error());
        return false;
    }
    locate_(input);
    return true;
}

// ---------------------------------------------------------------- IFStream

IFStream::IFStream() { init(file_buf_.get(), nullptr); locate_(true); }

// Delegates to the default constructor so the buffer is bound first. The result of open is
// dropped, so callers check good() or is_open().
IFStream::IFStream(const std::string& file_name, std::uint32_t mode, std::uint32_t mask) : IFStream() {
    open(file_name, mode, mask);
}

// The tables are dropped before the file is closed.
IFStream::~IFStream() {
    drop_tables_();
    file_buf_->close();
}

bool IFStream::is_open() const { return file_buf_->is_open(); }

bool IFStream::open(const std::string& file_name, std::uint32_t mode, std::uint32_t mask) {
    // In is added to the mode. If the open fails, the stream has already been put into failbit
    // through open_failed.
    if (!open_file_(*file_buf_, file_name, mode | mode_in, mask, true)) return false;
    if (!(options_ & no_header)) read_header();
    return good();
}

void IFStream::close() {
    file_buf_->close();
    reset();
}

// ---------------------------------------------------------------- OFStream

OFStream::OFStream() { init(file_buf_.get(), nullptr); locate_(false); }

OFStream::OFStream(const std::string& file_name, std::uint32_t mode, std::uint32_t mask) : OFStream() {
    open(file_name, mode, mask);
}

OFStream::~OFStream() {
    drop_tables_();
    file_buf_->close();
}

bool OFStream::is_open() const { return file_buf_->is_open(); }

bool OFStream::open(const std::string& file_name, std::uint32_t mode, std::uint32_t mask) {
    if (!open_file_(*file_buf_, file_name, mode | mode_out, mask, false)) return false;
    if (!(options_ & no_header)) write_header();
    return good();
}

// A stream whose file is not open is reset and reported as false.
bool OFStream::close() {
    if (!file_buf_->is_open()) {
        reset();
        return false;
    }
    // Good is read before closing because reset() clears the state.
    const bool was_good = good();
    const bool closed = file_buf_->close() != nullptr;
    reset();
    // Failbit is added only when the stream was good and the close failed, so a stream that had
    // already failed is not marked a second time.
    if (!closed && was_good) set_state(failbit);
    return was_good && closed;
}

bool open_for_writing(OFStream& out, const std::string& file_name, std::uint32_t mode, std::uint32_t mask) {
    // The folders are created first because the open fails when the target folder is missing.
    create_file_folders(file_name);
    return out.open(file_name, mode, mask);
}

// ---------------------------------------------------------------- SaveStream

SaveStream::SaveStream() { init(nullptr, nullptr); }

SaveStream::~SaveStream() {
    drop_tables_();
    discard();
}

bool SaveStream::open(const std::string& target, std::uint32_t mask) {
    // Discarding first drops any uncommitted temporary file from an earlier open.
    discard();
    file_ = std::make_unique<AtomicSaveFile>();
    if (!file_->open(target.c_str(), open_mode::output | open_mode::binary)) {
        file_.reset();
        // On failure the stream has no buffer. The name and mask are stored before open_failed so
        // that the report and the raise use them.
        init(nullptr, nullptr);
        file_name_ = target;
        mask_ = mask;
        open_failed(*this, target, nullptr);
        return false;
    }
    buf_ = std::make_unique<BasicFileBuf>(file_.get(), target.c_str());
    init(buf_.get(), nullptr);
    file_name_ = target;
    set_mask(mask);
    locate_(false);
    if (!(options_ & no_header)) write_header();
    return good();
}

bool SaveStream::commit() {
    if (!file_ || !buf_) {
        set_state(failbit);
        return false;
    }
    // pubsync returns 0 on success, so pending bytes must reach the file before it is committed.
    // Otherwise the temporary file is discarded.
    bool ok = good() && buf_->pubsync() == 0;
    if (ok) ok = file_->commit();
    else file_->discard();
    buf_.reset();
    file_.reset();
    // buffer_ is cleared along with the owners it pointed into, so the stream never points at a
    // freed buffer.
    buffer_ = nullptr;
    reset();
    if (!ok) {
        // On failure badbit is cleared, leaving failbit as the reported state.
        state_ &= ~badbit;
        set_state(failbit);
    }
    return ok;
}

// Every step checks for null or resets, so calling it twice or before open does nothing harmful.
void SaveStream::discard() {
    if (file_) file_->discard();
    buf_.reset();
    file_.reset();
    buffer_ = nullptr;
}

// ---------------------------------------------------------------- archives

ArcFormatsManager& ArcFormatsManager::instance() {
    static ArcFormatsManager manager;
    return manager;
}

std::unique_ptr<FileBuf> ArcFormatsManager::open(const std::string& path) {
    auto buf = std::make_unique<FileBuf>();
    // Null when the file does not open; no archive format is tried.
    if (!buf->open(path.c_str(), Stream::mode_in | Stream::mode_binary)) return nullptr;
    return buf;
}

IArcStream::IArcStream() { init(nullptr, nullptr); }

IArcStream::~IArcStream() { drop_tables_(); }

// When the buffer does not open, arc_buf_ is emptied and buffer_ becomes null, which leads to
// badbit below.
bool IArcStream::open(const std::string& path, std::uint32_t, std::uint32_t mask) {
    std::unique_ptr<FileBuf> buf = ArcFormatsManager::instance().open(path);
    if (buf) arc_buf_ = std::move(buf);
    else arc_buf_.reset();
    buffer_ = arc_buf_.get();
    file_name_ = path;
    reset();
    state_ = buffer_ ? goodbit : badbit;
    if (state_ & mask_) {
        const std::string shown = platform::fs::normalize_separators(path);
        ErrorInfo info(shown.c_str());
        throw_failure_(&info);
    }
    // The caller's mask replaces the previous one only after the open has been checked, and
    // without a buffer the call returns false.
    set_mask(mask);
    if (!arc_buf_) return false;
    locate_(true);
    if (!(options_ & no_header)) read_header();
    return good();
}

}  // namespace tovre::io
