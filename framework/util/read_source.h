// Where the framework's readers get file bytes from. Readers of images and
// descriptor scripts open files through a FileSource: by default the
// pack-file layer (the mounted pack first, then the disk); tests and tools
// can install another source with set_file_source().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lark {

// One open file, read as bytes.
class ReadStream {
public:
    virtual ~ReadStream() = default;
    // Reads up to `count` bytes; returns how many were read (0 at the end).
    virtual size_t read(void* buffer, size_t count) = 0;
    // Moves to an absolute offset; false when it cannot.
    virtual bool seek(int64_t offset) = 0;
    virtual int64_t tell() = 0;
};

class FileSource {
public:
    virtual ~FileSource() = default;
    // Opens the file for reading as bytes; null when it cannot be opened.
    virtual std::unique_ptr<ReadStream> open(const std::string& path) = 0;
};

// Plain files on disk through the C library (paths through the resolver).
FileSource& disk_file_source();

// Files through the pack-file layer's shims (pak_open with mode "rb").
FileSource& pak_file_source();

// The source the readers use: the one installed, else the pack layer.
FileSource& file_source();
// Installs `source` (null: back to the pack layer) and returns the previous one.
// The caller keeps ownership and keeps it alive while installed.
FileSource* set_file_source(FileSource* source);

// A stream over bytes in memory (tests, fuzzing, in-memory files).
class MemoryReadStream : public ReadStream {
public:
    MemoryReadStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t read(void* buffer, size_t count) override;
    bool seek(int64_t offset) override;
    int64_t tell() override { return static_cast<int64_t>(position_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// A source that serves named files from memory; every other name fails.
class MemoryFileSource : public FileSource {
public:
    void add(const std::string& path, std::vector<uint8_t> bytes);
    std::unique_ptr<ReadStream> open(const std::string& path) override;
    // Number of open() calls so far (tests check what was tried).
    int open_count() const { return open_count_; }
    const std::vector<std::string>& opened() const { return opened_; }

private:
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files_;
    int open_count_ = 0;
    std::vector<std::string> opened_;
};

// Reads the rest of a stream, refusing more than `limit` bytes (false).
bool read_all(ReadStream& stream, std::vector<uint8_t>& out, size_t limit);

}  // namespace Lark
