#include "framework/crash/app_hooks.h"

#include <atomic>
#include <vector>

#include "framework/util/buffer.h"
#include "framework/util/read_source.h"

namespace Lark {

namespace {

std::atomic<ApplicationHooks*> registered{nullptr};

// The default reader refuses files above this size; the upload applies its
// own, smaller cap on top.
constexpr std::size_t kMaxReadFile = 64u << 20;

}  // namespace

bool ApplicationHooks::demo_read_file(const std::string& path, Buffer& out) {
    std::unique_ptr<ReadStream> stream = disk_file_source().open(path);
    if (!stream) return false;
    std::vector<uint8_t> bytes;
    if (!read_all(*stream, bytes, kMaxReadFile)) return false;
    out.clear();
    out.set_data(bytes.data(), static_cast<int>(bytes.size()));
    return true;
}

ApplicationHooks* application_hooks() { return registered.load(); }

void set_application_hooks(ApplicationHooks* hooks) { registered.store(hooks); }

}  // namespace Lark
