// Arbitrary bytes as a resource manifest, read from a pack in memory by the
// resource manager; then every group it names is loaded one resource at a
// time, its objects fetched by id and the group deleted again. Files the
// manifest names do not exist (apart from the manifest itself), so loads end
// in their errors. Every input must end with a result, never a crash.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "framework/graphics/image_host.h"
#include "framework/resource/image_services.h"
#include "framework/resource/resource_host.h"
#include "framework/resource/resource_manager.h"
#include "tests/fuzz/pack_mount.h"

namespace {

class FuzzHost : public Lark::ResourceHost {
public:
    bool is_3d_active() const override { return three_d; }
    Lark::SharedImageHandle get_shared_image(const std::string& path, const std::string& variant,
                                             bool& is_new) override {
        return images.get_shared_image(path, variant, is_new);
    }
    Lark::DDImage* load_image_file(const std::string& path, bool commit) override {
        return images.load_image_file(path, commit);
    }
    Lark::DDImage* copy_image(Lark::MemoryImage* image) override { return images.copy_image(image); }
    Lark::SoundManager* get_sound_manager() override { return nullptr; }

    bool three_d = false;
    Lark::ImageServices images;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 16)) return 0;
    FuzzPackFile input("fuzz\\resources.xml", data, size);
    if (!input.mounted()) return 0;

    FuzzHost host;
    host.three_d = size % 2 == 1;
    Lark::ImageHost* previous_host = Lark::get_image_host();
    Lark::set_image_host(&host.images);
    {
        Lark::ResourceManager manager(&host);
        const bool parsed = manager.parse_resource_file("fuzz/resources.xml");
        if (!parsed && manager.get_error_text().empty()) __builtin_trap();
        std::set<std::string> groups;
        for (const auto* map : {&manager.images(), &manager.sounds(), &manager.fonts()})
            for (const auto& [id, res] : *map) groups.insert(res->group);
        for (const std::string& group : groups) {
            manager.start_loading_group(group);
            for (int i = 0; i < 64 && manager.load_next_resource(); ++i) {
            }
            (void)manager.load_group(group);
            (void)manager.count_group_resources(group);
            for (const auto& [id, res] : manager.images()) (void)manager.find_image(id);
            for (const auto& [id, res] : manager.fonts()) (void)manager.find_font(id);
            try {
                (void)manager.get_sound(group);
            } catch (const Lark::ResourceManagerException&) {
            }
            manager.delete_group(group);
        }
    }
    host.images.release_free_shared_images();
    Lark::set_image_host(previous_host);
    return 0;
}
