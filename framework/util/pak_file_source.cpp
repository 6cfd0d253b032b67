// The readers' default file source: the pack-file layer's shims, which look
// into the mounted pack first and then on disk.
#include "tovre/pak/pak_interface.h"
#include "framework/util/read_source.h"

#include <climits>

namespace Lark {
namespace {

class PakStream : public ReadStream {
public:
    explicit PakStream(PakFileHandle* file) : file_(file) {}
    ~PakStream() override { pak_close(file_); }
    size_t read(void* buffer, size_t count) override { return pak_read(buffer, 1, count, file_); }
    bool seek(int64_t offset) override
    {
        if (offset < 0 || offset > static_cast<int64_t>(LONG_MAX)) return false;
        return pak_seek(file_, static_cast<long>(offset), SEEK_SET) == 0;
    }
    int64_t tell() override { return pak_tell(file_); }

private:
    PakFileHandle* file_;
};

class PakSource : public FileSource {
public:
    std::unique_ptr<ReadStream> open(const std::string& path) override
    {
        PakFileHandle* file = pak_open(path.c_str(), "rb");
        if (file == nullptr) return nullptr;
        return std::make_unique<PakStream>(file);
    }
};

}  // namespace

FileSource& pak_file_source()
{
    static PakSource source;
    return source;
}

}  // namespace Lark
