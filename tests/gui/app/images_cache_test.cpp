// The cache of object, shadow and skin pictures: loaded once, failures
// remembered, everything loaded again after clear.
#include "gui/app/images_cache.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/graphics/memory_image.h"
#include "logic/data/objs_data_reader.h"

namespace {

using namespace tovre::varnok;

// Counts the loads by path; "apple" and "shadows/apple" exist.
class Pictures : public logic::ImageProvider {
public:
    // Counts every request by its full path before answering, so refused paths count too; only
    // paths ending in "apple" get a picture, 3 wide for a path containing "shadows" and 2 wide
    // otherwise, which tells the two maps apart.
    boost::shared_ptr<Lark::MemoryImage> image_ptr(const std::string& path, bool) override {
        ++loads[path];
        const bool shadow = path.find("shadows") != std::string::npos;
        if (path.size() < 5 || path.compare(path.size() - 5, 5, "apple") != 0) return {};
        boost::shared_ptr<Lark::MemoryImage> image(new Lark::MemoryImage(nullptr));
        image->create(shadow ? 3 : 2, 2);
        return image;
    }
    // Sums the loads of paths that end in tail as whole names: "apple" matches "apple" and
    // "shadows/apple" but not "pineapple".
    int loads_of(const std::string& tail) const {
        int n = 0;
        for (const auto& [path, count] : loads)
            if (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
                (path.size() == tail.size() || path[path.size() - tail.size() - 1] == '/'))
                n += count;
        return n;
    }
    std::map<std::string, int> loads;
};

TEST(ImagesCache, LoadsOnceRemembersFailuresAndLoadsAgainAfterClear) {
    Pictures pictures;
    core::ObjsDataReader reader(&pictures);
    core::ImagesCache cache;
    // Without a reader the lookup finds nothing.
    EXPECT_FALSE(cache.object_image("apple")) << "no reader yet";
    cache.clear();
    cache.set_reader(&reader);

    const auto apple = cache.object_image("apple");
    ASSERT_TRUE(apple);
    EXPECT_EQ(cache.object_image("apple"), apple) << "the same picture";
    EXPECT_EQ(pictures.loads_of("apple"), 1);

    EXPECT_FALSE(cache.object_image("pear"));
    EXPECT_FALSE(cache.object_image("pear"));
    // The second request for "pear" never reaches the provider, so the count stays at one.
    EXPECT_EQ(pictures.loads_of("pear"), 1) << "a failure is remembered";
    EXPECT_TRUE(cache.holds_object("pear"));

    const auto shadow = cache.shadow_image("apple");
    ASSERT_TRUE(shadow);
    // A width of 3 shows this picture came from a path containing "shadows".
    EXPECT_EQ(shadow->get_width(), 3) << "shadows are a map of their own";
    EXPECT_EQ(pictures.loads_of("shadows/apple"), 1);

    // A skin path and an object name of the same text are two entries.
    EXPECT_FALSE(cache.skin_image("apple")) << "no primary skin in this test";
    // holds is true even though skin_image found nothing for "apple".
    EXPECT_TRUE(cache.holds("apple"));
    EXPECT_EQ(cache.object_image("apple"), apple);

    // representation_images hands out a map that can be written to; clear must empty it too.
    cache.representation_images(1)["apple"] = apple;
    cache.clear();
    EXPECT_FALSE(cache.holds("apple"));
    EXPECT_FALSE(cache.holds_object("pear"));
    EXPECT_TRUE(cache.representation_images(1).empty());
    EXPECT_NE(cache.object_image("apple"), apple) << "loaded again";
    const auto shadow_again = cache.shadow_image("apple");
    ASSERT_TRUE(shadow_again);
    EXPECT_NE(shadow_again, shadow) << "the shadow loaded again too";
    EXPECT_EQ(pictures.loads_of("shadows/apple"), 2);
    EXPECT_FALSE(cache.object_image("pear"));
    // loads_of("apple") also counts "shadows/apple", so the shadow loads are taken off: one object
    // load before clear and one after.
    EXPECT_EQ(pictures.loads_of("apple") - pictures.loads_of("shadows/apple"), 2);
    EXPECT_EQ(pictures.loads_of("pear"), 2);
}

}  // namespace
