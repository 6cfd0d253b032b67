/*
 * Supplies file bytes to readers. file_source returns the source held in an atomic pointer by
 * set_file_source, or else the pack-file source. DiskSource opens files with C stdio after path
 * resolution. MemoryFileSource serves byte vectors for tests, and read_all drains any stream up to
 * a size limit.
 */
#include "framework/util/read_source.h"

#include "platform/fs.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>

namespace Lark {
namespace {

class DiskStream : public ReadStream {
public:
    explicit DiskStream(std::FILE* file) : file_(file) {}
    ~DiskStream() override { std::fclose(file_); }
    size_t read(void* buffer, size_t count) override { return std::fread(buffer, 1, count, file_); }
    bool seek(int64_t offset) override
    {
        // fseek takes a long, so offsets outside 0..LONG_MAX are refused before the cast.
        if (offset < 0 || offset > static_cast<int64_t>(LONG_MAX)) return false;
        return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
    }
    int64_t tell() override { return std::ftell(file_); }

private:
    std::FILE* file_;
};

class DiskSource : public FileSource {
public:
    std::unique_ptr<ReadStream> open(const std::string& path) override
    {
        std::FILE* file = std::fopen(platform::fs::resolve_path(path).c_str(), "rb");
        if (file == nullptr) return nullptr;
        return std::make_unique<DiskStream>(file);
    }
};

std::atomic<FileSource*> g_source{nullptr};

}  // namespace

FileSource& disk_file_source()
{
    static DiskSource source;
    return source;
}

FileSource& file_source()
{
    FileSource* s = g_source.load();
    return s ? *s : pak_file_source();
}

FileSource* set_file_source(FileSource* source) { return g_source.exchange(source); }

size_t MemoryReadStream::read(void* buffer, size_t count)
{
    // With size 10 and position 8, a read of 5 copies 2 bytes; at or past the end it gives 0.
    const size_t n = position_ < size_ ? std::min(count, size_ - position_) : 0;
    if (n > 0) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

bool MemoryReadStream::seek(int64_t offset)
{
    // Seeking to exactly size_ is allowed and leaves the stream at its end.
    if (offset < 0 || static_cast<uint64_t>(offset) > size_) return false;
    position_ = static_cast<size_t>(offset);
    return true;
}

namespace {
class OwningMemoryStream : public MemoryReadStream {
public:
    // The base is built first, while bytes still holds the vector; bytes_ then keeps it alive for
    // the stream's life.
    explicit OwningMemoryStream(std::shared_ptr<const std::vector<uint8_t>> bytes)
        : MemoryReadStream(bytes->data(), bytes->size()), bytes_(std::move(bytes))
    {
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
};
}  // namespace

void MemoryFileSource::add(const std::string& path, std::vector<uint8_t> bytes)
{
    files_.emplace_back(path, std::move(bytes));
}

std::unique_ptr<ReadStream> MemoryFileSource::open(const std::string& path)
{
    ++open_count_;
    // Failed attempts are recorded too. The first match wins, and its bytes are copied so a later
    // add cannot affect an open stream.
    opened_.push_back(path);
    for (const auto& f : files_)
        if (f.first == path) return std::make_unique<OwningMemoryStream>(std::make_shared<const std::vector<uint8_t>>(f.second));
    return nullptr;
}

bool read_all(ReadStream& stream, std::vector<uint8_t>& out, size_t limit)
{
    out.clear();
    uint8_t chunk[4096];
    for (;;) {
        const size_t n = stream.read(chunk, sizeof chunk);
        if (n == 0) return true;
        // Checked before inserting, so out never exceeds limit. With limit 5000, the second
        // 4096-byte chunk fails and out is emptied.
        if (out.size() + n > limit) {
            out.clear();
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
}

}  // namespace Lark
