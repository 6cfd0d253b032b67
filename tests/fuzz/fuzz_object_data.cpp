// The object data reader over arbitrary XML documents. The input is split at
// NUL bytes into Static.xml, Animated.xml, Compound.xml and shadows.xml (a
// missing part is an empty document); reading them all may end with the
// reader's error but never crashes, and never fails for want of memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "logic/data/objs_data_reader.h"
#include "tests/common/fuzz_workdir.h"
#include "tovre/config/config_document.h"

namespace {

using varnok_test::FuzzWorkDir;

void write_file(const std::string& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "fuzz_object_data: cannot write %s\n", path.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    static const bool configured = [] {
        std::filesystem::create_directories(dir.path("objects"));
        std::filesystem::create_directories(dir.path("images/shadows"));
        tovre::larkui::app_config().set_string("data/@objects_folder", dir.path("objects"));
        tovre::larkui::app_config().set_string("data/@objects_images_folder", dir.path("images"));
        tovre::larkui::app_config().load_values();
        return true;
    }();
    (void)configured;

    static const char* const files[] = {"objects/Static.xml", "objects/Animated.xml", "objects/Compound.xml",
                                        "images/shadows/shadows.xml"};
    static const char empty_document[] = "<objects/>";
    const char* bytes = reinterpret_cast<const char*>(data);
    std::size_t at = 0;
    for (const char* file : files) {
        if (at <= size) {
            std::size_t end = at;
            while (end < size && bytes[end] != '\0') ++end;
            write_file(dir.path(file), bytes + at, end - at);
            at = end + 1;
        } else {
            write_file(dir.path(file), empty_document, sizeof empty_document - 1);
        }
    }

    try {
        tovre::varnok::core::ObjsDataReader reader;
        reader.read_all(false);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "fuzz_object_data: out of memory\n");
        std::abort();
    } catch (const std::length_error& e) {
        std::fprintf(stderr, "fuzz_object_data: length error: %s\n", e.what());
        std::abort();
    } catch (const std::exception&) {
        // A damaged document ends the reading with the reader's error.
    }
    return 0;
}
