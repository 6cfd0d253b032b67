// Stream buffers of the library's streams: StreamBufEx (a stream buffer that
// also tells its file's last error and its file name), BasicFileBuf (a
// buffered file buffer over any AbstractFile), FileBuf (the same owning a
// File) and MemBuf (a growing in-memory buffer).
//
// BasicFileBuf behaves as std::filebuf over a file opened with the file's
// open mode, with these rules of its own:
//   - the buffer holds n characters, n the smallest multiple of the system
//     page size that is at least 4096; it is allocated on the first read or
//     write unless setbuf gave one (setbuf(nullptr, 0): unbuffered);
//   - reading needs the file's input bit, writing its output bit; switching
//     between reading and writing needs a seek in between;
//   - positions are byte offsets in the file; in text mode a line feed
//     counts as two bytes when the buffer tells the position while reading;
//   - seekoff with a non-zero offset needs a binary file; seekpos always works;
//   - a read or write failure enters the error mode: nothing more is read or
//     written until a seek or close;
//   - no character conversion: the program only uses the default locale,
//     whose conversion never changes the text.
// The destructor of BasicFileBuf writes out pending output but leaves the
// file (not owned) open; FileBuf's destructor closes its own file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>

#include "tovre/file.h"

namespace tovre {
class ErrorInfo;
}

namespace tovre::io {

// Characters a file buffer holds for a system page size: the smallest
// multiple of the page size that is at least 4096.
std::size_t file_buffer_characters(std::size_t page_size);

// A stream buffer that knows its file's last error and its name.
class StreamBufEx : public std::streambuf {
public:
    // The error of the underlying file; null when there is none.
    virtual const ErrorInfo* last_error() const = 0;
    // The name the buffer was opened with ("" when none).
    virtual const char* file_name() const = 0;
};

class BasicFileBuf : public StreamBufEx {
public:
    BasicFileBuf();
    // Uses `file` (not owned) under `name` (null: "").
    explicit BasicFileBuf(AbstractFile* file, const char* name = nullptr);
    ~BasicFileBuf() override;
    BasicFileBuf(const BasicFileBuf&) = delete;
    BasicFileBuf& operator=(const BasicFileBuf&) = delete;

    // Makes the buffer use that file and name (null name: ""). Pending
    // output for the previous file is written out first.
    void set_file(AbstractFile* file, const char* name);
    AbstractFile* file() const { return file_; }

    // A file is set and open.
    bool is_open() const;
    // Writes out pending output, closes the file (close_if_open), empties
    // the buffer. Returns this on success, null when no file was open, the
    // output could not be written or the file did not close.
    BasicFileBuf* close();

    const ErrorInfo* last_error() const override;
    const char* file_name() const override;

    // Characters the buffer holds (for tests and diagnostics); 0 before the
    // first switch to reading or writing.
    std::size_t buffer_size() const { return buffer_size_; }

protected:
    std::streambuf* setbuf(char_type* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    pos_type seekpos(pos_type pos,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    int sync() override;
    std::streamsize showmanyc() override;
    int_type underflow() override;
    int_type pbackfail(int_type c = traits_type::eof()) override;
    int_type overflow(int_type c = traits_type::eof()) override;
    void imbue(const std::locale& locale) override;

    void set_name(const char* name) { name_ = name ? name : ""; }

private:
    bool allocate();
    void release_buffer();
    bool enter_input();
    bool enter_output();
    // Writes [pbase, pptr) out; false enters the error mode.
    bool write_pending();
    // Leaves every mode and empties the areas.
    void reset_modes();
    void enter_error();
    pos_type seek_file(off_type off, std::int32_t direction);

    AbstractFile* file_ = nullptr;
    std::string name_;
    char* buffer_ = nullptr;
    std::size_t buffer_size_ = 0;
    bool buffer_owned_ = false;
    bool unbuffered_ = false;
    char single_[1] = {0};
    bool in_input_ = false;
    bool in_output_ = false;
    bool in_error_ = false;
    bool in_putback_ = false;
    char putback_[8] = {0};
    char* saved_eback_ = nullptr;
    char* saved_gptr_ = nullptr;
    char* saved_egptr_ = nullptr;
};

// A BasicFileBuf that owns its File.
class FileBuf : public BasicFileBuf {
public:
    // Closed, with an empty name.
    FileBuf();
    // Uses an open handle (not owned by the file).
    FileBuf(FileHandle handle, std::int32_t mode);
    // Opens the file by name (no folder search; the file logs a failure).
    FileBuf(const char* name, std::int32_t mode);
    ~FileBuf() override;

    // Opens the own file by name when nothing is open; this or null.
    FileBuf* open(const char* name, std::int32_t mode);
    File& own_file() { return file_; }

private:
    File file_;
};

// A growing in-memory buffer: everything written can be read back. The
// block starts empty and doubles (at least 4096 bytes) when full; the get
// area always ends where the writing has reached.
class MemBuf : public std::streambuf {
public:
    MemBuf();
    ~MemBuf() override;
    MemBuf(const MemBuf&) = delete;
    MemBuf& operator=(const MemBuf&) = delete;

    // The block and the number of bytes written into it (the furthest
    // position writing has reached).
    const char* data() const { return block_; }
    std::size_t size() const;
    std::size_t capacity() const { return capacity_; }

protected:
    int_type overflow(int_type c = traits_type::eof()) override;
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
    pos_type seekpos(pos_type pos,
                     std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;

private:
    void note_written();

    char* block_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t written_ = 0;  // high-water mark of the put position
    bool failed_ = false;
};

}  // namespace tovre::io
