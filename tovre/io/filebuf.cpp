// File and memory stream buffers.
#include "tovre/io/filebuf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tovre/exception.h"

namespace tovre::io {

// Rounds 4096 up to a whole number of pages, and a page size of 0 counts as 4096. For example, a
// 4096-byte page gives 4096, a 65536-byte page gives (4096 + 65535) / 65536 = 1 page = 65536, and
// a 3000-byte page gives 7095 / 3000 = 2 pages = 6000.
std::size_t file_buffer_characters(std::size_t page_size) {
    if (page_size == 0) page_size = 4096;
    return ((4096 + page_size - 1) / page_size) * page_size;
}

// ---------------------------------------------------------------- BasicFileBuf

BasicFileBuf::BasicFileBuf() = default;

// The file is only pointed to, and nothing here opens it; set_name turns a null name into "".
BasicFileBuf::BasicFileBuf(AbstractFile* file, const char* name) : file_(file) { set_name(name); }

// Pending output is written only while in output mode, and a failed write just enters the error
// mode because a destructor cannot report it. The buffer is freed, but the file is left as it is.
BasicFileBuf::~BasicFileBuf() {
    if (in_output_) write_pending();
    release_buffer();
}

// Pending output goes to the old file before the pointer changes. Modes and the error flag are
// cleared so that the new file starts neither reading nor writing, and the allocated buffer is
// kept and reused.
void BasicFileBuf::set_file(AbstractFile* file, const char* name) {
    if (in_output_) write_pending();
    reset_modes();
    in_error_ = false;
    file_ = file;
    set_name(name);
}

// A file whose mode is 0 counts as closed.
bool BasicFileBuf::is_open() const { return file_ && file_->mode() != 0; }

const ErrorInfo* BasicFileBuf::last_error() const { return file_ ? &file_->last_error() : nullptr; }

const char* BasicFileBuf::file_name() const { return name_.c_str(); }

// Does nothing once a buffer exists, so a buffer given by setbuf is never replaced. When
// unbuffered, the one-character member array is used, and enter_output then makes an empty put
// area, so every character goes through overflow's reserved slot and is written on its own.
bool BasicFileBuf::allocate() {
    if (buffer_) return true;
    if (unbuffered_) {
        buffer_ = single_;
        buffer_size_ = 1;
        buffer_owned_ = false;
        return true;
    }
    const std::size_t n = file_buffer_characters(file_page_size());
    // With nothrow, an allocation failure makes enter_input or enter_output fail, so the caller
    // sees eof instead of an exception.
    char* b = new (std::nothrow) char[n];
    if (!b) return false;
    buffer_ = b;
    buffer_size_ = n;
    buffer_owned_ = true;
    return true;
}

// Only a buffer this object allocated is deleted; one from setbuf or the single-character array is
// just dropped. Both areas are emptied so that no stream pointer is left pointing at freed memory.
void BasicFileBuf::release_buffer() {
    if (buffer_owned_) delete[] buffer_;
    buffer_ = nullptr;
    buffer_size_ = 0;
    buffer_owned_ = false;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
}

// Keeps the buffer and the error flag; seeks and set_file use this so that the next read or write
// starts with empty areas.
void BasicFileBuf::reset_modes() {
    in_input_ = false;
    in_output_ = false;
    in_putback_ = false;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
}

// Stays set until a successful seek, set_file or close clears it; every enter_ and sync path
// checks it.
void BasicFileBuf::enter_error() {
    reset_modes();
    in_error_ = true;
}

// Reading is refused while output mode is active; only a seek (through reset_modes) leaves it. The
// get area starts empty, so the first underflow reads from the file.
bool BasicFileBuf::enter_input() {
    if (in_input_) return true;
    if (in_output_ || in_error_ || !is_open() || !(file_->mode() & open_mode::input)) return false;
    if (!allocate()) return false;
    in_input_ = true;
    setg(buffer_, buffer_, buffer_);
    return true;
}

// Also refused while a put-back character is held, because the get area then points at putback_
// and not at the buffer.
bool BasicFileBuf::enter_output() {
    if (in_output_) return true;
    if (in_input_ || in_error_ || in_putback_ || !is_open() || !(file_->mode() & open_mode::output))
        return false;
    if (!allocate()) return false;
    in_output_ = true;
    // One character is kept back for the character overflow is called with.
    setp(buffer_, buffer_ + buffer_size_ - 1);
    return true;
}

// Writes the whole pending range in one call. A short write, or no file at all (w = 0), enters the
// error mode, and the unwritten characters are dropped with the areas. On success the put area
// starts again at the buffer's beginning with one slot held back.
bool BasicFileBuf::write_pending() {
    const std::ptrdiff_t n = pptr() - pbase();
    if (n <= 0) return true;
    const std::int32_t w = file_ ? file_->write(pbase(), static_cast<std::int32_t>(n)) : 0;
    if (w != n) {
        enter_error();
        return false;
    }
    setp(buffer_, buffer_ + buffer_size_ - 1);
    return true;
}

// With a 4096-character buffer the put area holds 4095 characters. When it is full, overflow('x')
// stores x in slot 4095 and write_pending writes all 4096. An eof argument only flushes, and
// not_eof makes that a success value.
BasicFileBuf::int_type BasicFileBuf::overflow(int_type c) {
    if (!enter_output()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        // pptr() may equal epptr(): the slot after it is free.
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    if (!write_pending()) return traits_type::eof();
    return traits_type::not_eof(c);
}

// A held put-back character is handled first: once it has been read, the saved get area comes
// back, and a character still unread there is returned without touching the file. Otherwise one
// read fills up to the whole buffer, and a read of 0 or less leaves the area empty and reports
// eof.
BasicFileBuf::int_type BasicFileBuf::underflow() {
    if (in_putback_) {
        in_putback_ = false;
        setg(saved_eback_, saved_gptr_, saved_egptr_);
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    }
    if (!enter_input()) return traits_type::eof();
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::int32_t n = file_->read(buffer_, static_cast<std::int32_t>(buffer_size_));
    if (n <= 0) {
        setg(buffer_, buffer_, buffer_);
        return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(*gptr());
}

// Inside the get area it steps back one character and overwrites it with c (eof only steps back).
// Before the start of the area, only one character can be held, in the last slot of putback_; a
// second put-back while one is held fails.
BasicFileBuf::int_type BasicFileBuf::pbackfail(int_type c) {
    const bool is_eof = traits_type::eq_int_type(c, traits_type::eof());
    if (in_output_ || in_error_) return traits_type::eof();
    if (gptr() && gptr() > eback()) {
        gbump(-1);
        if (!is_eof) *gptr() = traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    if (is_eof || in_putback_) return traits_type::eof();
    // Beyond the start of the get area: keep the character in the put-back
    // buffer until it is read again.
    saved_eback_ = eback();
    saved_gptr_ = gptr();
    saved_egptr_ = egptr();
    in_putback_ = true;
    putback_[sizeof putback_ - 1] = traits_type::to_char_type(c);
    setg(putback_, putback_ + sizeof putback_ - 1, putback_ + sizeof putback_);
    return c;
}

int BasicFileBuf::sync() {
    // Output that could not be written earlier is lost: never report the
    // buffer as written out.
    if (in_error_) return -1;
    // In input mode nothing is done: buffered input is kept and 0 is returned.
    if (in_output_ && !write_pending()) return -1;
    return 0;
}

// -1 means nothing more can be read. While a put-back character is held, only the put-back area is
// counted. Otherwise the count is the bytes the file holds past its own position; in_avail adds
// the unread get area itself, because it calls this only when that area is empty.
std::streamsize BasicFileBuf::showmanyc() {
    if (!is_open() || in_output_ || in_error_) return -1;
    if (in_putback_) return egptr() - gptr();
    const std::int32_t size = file_->size();
    const std::int32_t pos = file_->seek(0, seek_from::current);
    if (pos < 0 || size <= pos) return 0;
    return size - pos;
}

// Takes effect only before any buffer exists and outside every mode. A non-null array with n > 0
// becomes the buffer (not owned), (null, 0) selects unbuffered, and any other pair is ignored;
// this is returned in every case.
std::streambuf* BasicFileBuf::setbuf(char_type* s, std::streamsize n) {
    if (in_input_ || in_output_ || in_error_ || buffer_) return this;
    if (s && n > 0) {
        buffer_ = s;
        buffer_size_ = static_cast<std::size_t>(n);
        buffer_owned_ = false;
    } else if (!s && n == 0) {
        unbuffered_ = true;
    }
    return this;
}

void BasicFileBuf::imbue(const std::locale&) {
    // Only the default conversion (which changes nothing) is supported.
}

// Offsets that do not fit the file's 32-bit seek fail before the file is touched. A successful
// seek is the only way, apart from close, to leave the error mode or switch between reading and
// writing, so modes are reset only after it succeeds.
BasicFileBuf::pos_type BasicFileBuf::seek_file(off_type off, std::int32_t direction) {
    if (off > INT32_MAX || off < INT32_MIN) return pos_type(off_type(-1));
    const std::int32_t r = file_->seek(static_cast<std::int32_t>(off), direction);
    if (r < 0) return pos_type(off_type(-1));
    reset_modes();
    in_error_ = false;
    return pos_type(off_type(r));
}

// The mode argument is ignored because reading and writing share one file position. Pending output
// is written first so that the file's position includes it.
BasicFileBuf::pos_type BasicFileBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                             std::ios_base::openmode) {
    const pos_type fail(off_type(-1));
    if (!is_open()) return fail;
    // Telling (offset 0 from the current position) works in text mode too. There the file position
    // is reduced by the external length of the unread buffered characters, where a line feed may
    // count as two bytes. For example, in binary mode after 4096 bytes are buffered and 100 are
    // consumed, the result is 4096 - 3996 = 100.
    const bool tell = off == 0 && dir == std::ios_base::cur;
    if (off != 0 && !(file_->mode() & open_mode::binary)) return fail;
    if (in_output_ && !write_pending()) return fail;

    if (tell) {
        const std::int32_t here = file_->seek(0, seek_from::current);
        if (here < 0) return fail;
        off_type pos = here;
        if (in_putback_) {
            pos -= (egptr() - gptr());
            pos -= file_->external_length(saved_gptr_, saved_egptr_);
        } else if (in_input_ && gptr()) {
            pos -= file_->external_length(gptr(), egptr());
        }
        return pos_type(pos);
    }
    std::int32_t direction;
    if (dir == std::ios_base::beg) {
        direction = seek_from::begin;
    } else if (dir == std::ios_base::end) {
        direction = seek_from::end;
    } else {
        // A non-zero offset reaches this branch only for a binary file, so the buffered character
        // counts equal byte counts. While a put-back character is held, both the put-back area and
        // the rest of the saved area are still unread.
        direction = seek_from::current;
        // The file is ahead of the reader by what is still buffered.
        if (in_putback_)
            off -= (egptr() - gptr()) + (saved_egptr_ - saved_gptr_);
        else if (in_input_ && gptr())
            off -= egptr() - gptr();
    }
    return seek_file(off, direction);
}

// Works in text mode too, because the position is an absolute byte offset.
BasicFileBuf::pos_type BasicFileBuf::seekpos(pos_type pos, std::ios_base::openmode) {
    if (!is_open()) return pos_type(off_type(-1));
    if (in_output_ && !write_pending()) return pos_type(off_type(-1));
    return seek_file(off_type(pos), seek_from::begin);
}

// The buffer is released and the modes are cleared even when the close fails. A buffer that had no
// open file still returns null.
BasicFileBuf* BasicFileBuf::close() {
    bool ok = !in_error_;  // output lost earlier makes the close fail too
    if (in_output_) ok = write_pending();
    const bool was_open = is_open();
    const bool closed = was_open && file_->close_if_open();
    reset_modes();
    in_error_ = false;
    release_buffer();
    return (was_open && ok && closed) ? this : nullptr;
}

// ---------------------------------------------------------------- FileBuf

FileBuf::FileBuf() : BasicFileBuf(&file_, nullptr) {}

// The mode is passed to attach together with the handle.
FileBuf::FileBuf(FileHandle handle, std::int32_t mode) : BasicFileBuf(&file_, nullptr) {
    file_.attach(handle, mode);
}

// An open failure leaves the buffer closed but keeps the name, so file_name() still reports it.
FileBuf::FileBuf(const char* name, std::int32_t mode) : BasicFileBuf(&file_, name) {
    file_.open_and_keep_mode(name, mode);
}

// This must run here: the File member is destroyed before ~BasicFileBuf runs, and close leaves
// output mode, so the base destructor does not write through the destroyed file.
FileBuf::~FileBuf() {
    close();
}

// set_file writes out any pending output and clears the modes before the new open.
FileBuf* FileBuf::open(const char* name, std::int32_t mode) {
    if (file_.is_open()) return nullptr;
    set_file(&file_, name);
    return file_.open_and_keep_mode(name, mode) ? this : nullptr;
}

// ---------------------------------------------------------------- MemBuf

MemBuf::MemBuf() = default;

// The block comes from realloc, so free is the matching release.
MemBuf::~MemBuf() { std::free(block_); }

// Before the first overflow there is no put area, and nothing is recorded.
void MemBuf::note_written() {
    if (pbase()) written_ = std::max(written_, static_cast<std::size_t>(pptr() - block_));
}

// The current put position can be past the recorded mark until the next overflow, underflow or
// seek records it.
std::size_t MemBuf::size() const {
    if (!block_) return 0;
    return std::max(written_, static_cast<std::size_t>(pptr() - block_));
}

// The put area is empty until the first character, so the first write comes here and gets 4096
// bytes. Later, overflow is called only when the whole capacity is used; for example, a full 4096
// grows to 8192. The new bytes are zeroed, c goes at the put position, and the get area ends just
// after it while keeping the read position. If realloc fails, the old block is kept but the areas
// are cleared, and failed_ stops all later writing.
MemBuf::int_type MemBuf::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return c;
    if (failed_) return traits_type::eof();
    note_written();
    const std::size_t put = pptr() ? static_cast<std::size_t>(pptr() - block_) : 0;
    const std::size_t get = gptr() ? static_cast<std::size_t>(gptr() - block_) : 0;
    std::size_t grown = std::max<std::size_t>(capacity_ * 2, 4096);
    while (grown <= put) grown *= 2;
    char* b = static_cast<char*>(std::realloc(block_, grown));
    if (!b) {
        setg(nullptr, nullptr, nullptr);
        setp(nullptr, nullptr);
        failed_ = true;
        return traits_type::eof();
    }
    std::memset(b + capacity_, 0, grown - capacity_);
    block_ = b;
    capacity_ = grown;
    block_[put] = traits_type::to_char_type(c);
    setp(block_, block_ + capacity_);
    pbump(static_cast<int>(put + 1));
    setg(block_, block_ + std::min(get, put + 1), block_ + put + 1);
    note_written();
    return c;
}

// Extends the get area to the current put position, so text written after the last read becomes
// readable. For example, after writing "abc", reading "ab" and writing "de", this returns 'c' with
// the area ending at 5. It returns eof only when the reader has caught up with the writer.
MemBuf::int_type MemBuf::underflow() {
    if (!block_ || !gptr()) return traits_type::eof();
    note_written();
    if (gptr() >= pptr()) return traits_type::eof();
    setg(eback(), gptr(), pptr());
    return traits_type::to_int_type(*gptr());
}

// A position for reading can go up to the furthest written byte, and the get area's end is never
// moved back below it. A position for writing can go up to the capacity, and the put area is
// rebuilt over the whole block. The get part is applied before the put part is checked. Before the
// first write, position 0 is accepted and nothing changes.
MemBuf::pos_type MemBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    const off_type p = off_type(pos);
    if (p < 0) return pos_type(off_type(-1));
    note_written();
    const std::size_t at = static_cast<std::size_t>(p);
    if (which & std::ios_base::in) {
        // Reading stops where the writing has reached.
        if (at > written_) return pos_type(off_type(-1));
        if (block_) {
            char* end = egptr() ? egptr() : block_;
            setg(block_, block_ + at, std::max(end, block_ + at));
        }
    }
    if (which & std::ios_base::out) {
        if (at > capacity_) return pos_type(off_type(-1));
        if (block_) {
            setp(block_, block_ + capacity_);
            pbump(static_cast<int>(at));
        }
    }
    return pos;
}

// For the current position, the get pointer is used whenever reading is requested (even together
// with writing), and the put pointer is used otherwise. The end means the capacity, not the
// written size. For example, with a capacity of 4096, seekoff(-10, end, in) asks for 4086 and
// fails unless that much was written.
MemBuf::pos_type MemBuf::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
    off_type pos;
    if (dir == std::ios_base::beg) {
        pos = off;
    } else if (dir == std::ios_base::cur) {
        if (which & std::ios_base::in)
            pos = off + (gptr() ? gptr() - block_ : 0);
        else if (which & std::ios_base::out)
            pos = off + (pptr() ? pptr() - block_ : 0);
        else
            return pos_type(off_type(-1));
    } else if (dir == std::ios_base::end) {
        pos = off + static_cast<off_type>(capacity_);
    } else {
        return pos_type(off_type(-1));
    }
    return seekpos(pos_type(pos), which);
}

}  // namespace tovre::io
