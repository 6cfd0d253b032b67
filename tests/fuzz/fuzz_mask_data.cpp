// The mask data file ("mask_data.dat": object pictures cut out of other
// pictures in the level editor) over arbitrary bytes. Every source picture
// the file names exists (a small picture served for any name), so stored
// masks get as far as attaching, trimming and cutting their images. Reading
// never crashes and raises nothing but std::exception; every mask kept is
// attached, registered in the catalogue and consistent with its picture;
// the kept masks are saved and read back to the same masks, and each can
// still be painted, expanded and trimmed.
//
// With VARNOK_FUZZ_WRITE_SEEDS=<folder> set, the first run writes seed files
// made by the masks writer itself into that folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "logic/data/mask_data.h"
#include "logic/data/objs_data_reader.h"
#include "tests/common/fuzz_workdir.h"

namespace {

namespace core = tovre::varnok::core;
namespace lg = tovre::varnok::logic;
using varnok_test::FuzzWorkDir;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_mask_data: %s\n", what);
    std::abort();
}

// A 5 x 4 picture of varied colours and alpha for every name.
class AnyPicture : public lg::ImageProvider {
public:
    boost::shared_ptr<Lark::MemoryImage> image_ptr(const std::string&, bool) override {
        boost::shared_ptr<Lark::MemoryImage> image(new Lark::MemoryImage);
        image->create(5, 4);
        for (int i = 0; i < 20; ++i) image->get_bits()[i] = (uint32_t(i * 13) << 24) | uint32_t(i * 0x010305);
        image->bits_changed();
        return image;
    }
};

struct Shape {
    int32_t width, height;
    core::MaskData::Crop crop;
    std::vector<uint8_t> bytes;
    bool operator==(const Shape&) const = default;
};

std::map<std::string, Shape> shapes(const core::ObjsDataReader& reader) {
    std::map<std::string, Shape> out;
    for (const auto& [name, mask] : reader.masks()) {
        if (!mask || !mask->attached()) fail("a kept mask is not attached");
        if (name != mask->name()) fail("a mask is kept under another name");
        if (!reader.manager().has_obj_data(name)) fail("a kept mask has no object data");
        const auto& crop = mask->crop();
        if (mask->bytes().size() != std::size_t(crop.width) * crop.height) fail("a mask's bytes do not fit its crop");
        if (crop.x < 0 || crop.y < 0 || int64_t(crop.x) + crop.width > mask->width() ||
            int64_t(crop.y) + crop.height > mask->height())
            fail("a mask's crop lies outside its picture");
        out[name] = Shape{mask->width(), mask->height(), crop, mask->bytes()};
    }
    return out;
}

void write_seeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    AnyPicture pictures;
    {
        core::ObjsDataReader reader(&pictures);
        reader.save_masks(folder + "/empty.dat");
    }
    core::ObjsDataReader reader(&pictures);
    for (const char* source : {"door.png", "vase.png"}) {
        core::MaskPtr mask(new core::MaskData(reader.unique_mask_name(source), {300, 200}, source, {40, 30}));
        if (!mask->attach(&reader)) fail("a seed mask does not attach");
        mask->expand();
        mask->paint(reader.manager(), 41, 31, 200, 0);
        mask->paint(reader.manager(), 43, 32, 90, 0);
        reader.add_mask(mask);
    }
    reader.save_masks(folder + "/two.dat");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    static AnyPicture pictures;
    FuzzWorkDir::write_seeds_once(write_seeds);
    const std::string path = dir.put_input("mask_data.dat", std::string(reinterpret_cast<const char*>(data), size));
    const std::string saved = dir.path("saved.dat");

    std::map<std::string, Shape> first;
    {
        core::ObjsDataReader reader(&pictures);
        try {
            reader.read_masks(path);
        } catch (const std::exception&) {
            return 0;  // refused: a damaged stream
        }
        first = shapes(reader);
        if (!reader.save_masks(saved)) fail("cannot save the masks read");
        // The editor's work on every mask keeps it consistent.
        for (const auto& [name, mask] : reader.masks()) {
            mask->expand();
            mask->paint(reader.manager(), 41, 31, 255, 0);
            mask->paint(reader.manager(), 42, 32, 0, 1);
            mask->trim();
        }
        (void)shapes(reader);
    }
    core::ObjsDataReader again(&pictures);
    again.read_masks(saved);
    if (shapes(again) != first) fail("the saved masks do not read back the same");
    return 0;
}
