// The application's image services: the registry of live memory images, the
// shared images by path and variant with their clean-up, loading an image
// file and copying images.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "framework/display/dd_image.h"
#include "framework/graphics/memory_image.h"
#include "tests/framework/resource/resource_test_support.h"

namespace {

using resource_test::ResourceFixture;

using ImageServicesTest = ResourceFixture;

TEST_F(ImageServicesTest, EveryMemoryImageRegistersWhileItLives) {
    Lark::ImageServices& images = host.images;
    const size_t before = images.image_count();
    Lark::MemoryImage* image = nullptr;
    {
        Lark::MemoryImage a;
        Lark::DDImage b(nullptr);
        EXPECT_EQ(images.image_count(), before + 2);
        EXPECT_TRUE(images.contains_image(&a));
        EXPECT_TRUE(images.contains_image(&b));
        image = &a;
    }
    EXPECT_EQ(images.image_count(), before);
    EXPECT_FALSE(images.contains_image(image));
}

// Without a display (tools, tests, a headless start before its display)
// images made and deleted on several threads at once (the level loader's
// and the picture decoders' workers beside the main thread) all register
// and all go: the set is guarded all the same.
TEST_F(ImageServicesTest, WithoutADisplayImagesOfSeveralThreadsAtOnceAllRegisterAndGo) {
    Lark::ImageServices& images = host.images;
    ASSERT_EQ(images.display(), nullptr);
    const size_t before = images.image_count();
    constexpr int thread_count = 4;
    constexpr int per_thread = 3000;
    std::vector<std::vector<std::unique_ptr<Lark::MemoryImage>>> made(thread_count);
    const auto on_threads = [&](auto&& work) {
        std::vector<std::thread> threads;
        for (int t = 0; t < thread_count; ++t) threads.emplace_back([&, t] { work(made[t]); });
        for (std::thread& thread : threads) thread.join();
    };
    on_threads([](std::vector<std::unique_ptr<Lark::MemoryImage>>& mine) {
        for (int i = 0; i < per_thread; ++i) mine.push_back(std::make_unique<Lark::MemoryImage>());
    });
    EXPECT_EQ(images.image_count(), before + size_t(thread_count) * per_thread);
    for (const auto& mine : made)
        for (const auto& image : mine) ASSERT_TRUE(images.contains_image(image.get()));
    on_threads([](std::vector<std::unique_ptr<Lark::MemoryImage>>& mine) { mine.clear(); });
    EXPECT_EQ(images.image_count(), before);
}

TEST_F(ImageServicesTest, SharedImagesFoldCaseAndGoWithTheirLastHandle) {
    tga("pics/Tree.tga", 3, 2, [](int, int) { return 0xFF00FF00u; });
    Lark::ImageServices& images = host.images;
    bool is_new = false;
    Lark::SharedImageHandle a = images.get_shared_image("pics/Tree", "", is_new);
    EXPECT_TRUE(is_new);
    ASSERT_NE(a.get_image(), nullptr);
    EXPECT_EQ(a.get_image()->get_width(), 3);
    EXPECT_EQ(a.get_image()->get_path(), "pics/Tree");
    Lark::SharedImageHandle b = images.get_shared_image("PICS/tree", "", is_new);
    EXPECT_FALSE(is_new);
    EXPECT_EQ(b.get_image(), a.get_image());
    Lark::SharedImageHandle c = images.get_shared_image("pics/tree", "Dark", is_new);
    EXPECT_TRUE(is_new);
    EXPECT_NE(c.get_image(), a.get_image());
    Lark::SharedImageHandle d = images.get_shared_image("pics/tree", "DARK", is_new);
    EXPECT_FALSE(is_new);
    EXPECT_EQ(d.get_entry()->ref_count, 2);

    // A program-made image is an empty surface image, never read from disk.
    Lark::SharedImageHandle made = images.get_shared_image("!screen", "", is_new);
    ASSERT_NE(dynamic_cast<Lark::DDImage*>(made.get_image()), nullptr);
    EXPECT_EQ(made.get_image()->get_width(), 0);

    // Without a request the clean-up keeps everything.
    EXPECT_FALSE(images.is_cleanup_wanted());
    images.release_free_shared_images();
    EXPECT_EQ(images.shared_image_count(), 3u);

    a.release();
    EXPECT_FALSE(images.is_cleanup_wanted());  // b still holds it
    b.release();
    c.release();
    EXPECT_TRUE(images.is_cleanup_wanted());
    images.release_free_shared_images();
    EXPECT_FALSE(images.is_cleanup_wanted());
    EXPECT_EQ(images.shared_image_count(), 2u);  // the dark variant (d) and "!screen"
    EXPECT_EQ(d.get_image()->get_width(), 3);

    Lark::SharedImageHandle again = images.get_shared_image("pics/TREE", "", is_new);
    EXPECT_TRUE(is_new);  // loaded afresh
}

TEST_F(ImageServicesTest, AFileThatCannotLoadKeepsAnEmptyEntryUntilReleased) {
    Lark::ImageServices& images = host.images;
    bool is_new = false;
    Lark::SharedImageHandle h = images.get_shared_image("missing/pic", "", is_new);
    EXPECT_TRUE(is_new);
    EXPECT_EQ(h.get_image(), nullptr);
    Lark::SharedImageHandle h2 = images.get_shared_image("missing/PIC", "", is_new);
    EXPECT_FALSE(is_new);
    EXPECT_EQ(h2.get_image(), nullptr);
    h.release();
    images.release_free_shared_images();
    EXPECT_EQ(images.shared_image_count(), 1u);
    h2.release();
    images.release_free_shared_images();
    EXPECT_EQ(images.shared_image_count(), 0u);
}

TEST_F(ImageServicesTest, LoadAndCopyImages) {
    tga("grid.tga", 4, 4, [](int x, int y) { return 0xFF000000u | uint32_t(y * 4 + x); });
    Lark::ImageServices& images = host.images;
    EXPECT_EQ(images.load_image_file("nothere", true), nullptr);
    std::unique_ptr<Lark::DDImage> loaded(images.load_image_file("grid", true));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_path(), "grid");
    EXPECT_EQ(loaded->get_bits()[5], 0xFF000005u);
    loaded->set_cel_layout(2, 2);

    std::unique_ptr<Lark::DDImage> part(images.copy_image_rect(loaded.get(), Lark::IntRect(1, 2, 2, 2)));
    ASSERT_EQ(part->get_width(), 2);
    ASSERT_EQ(part->get_height(), 2);
    // Drawn through the drawing context, whose blend may round down by one.
    const auto near = [](uint32_t got, uint32_t want) { return got >> 8 == want >> 8 && (want & 0xFF) - (got & 0xFF) <= 1; };
    const uint32_t* bits = part->get_bits();
    EXPECT_PRED2(near, bits[0], 0xFF000009u);  // (1, 2)
    EXPECT_PRED2(near, bits[1], 0xFF00000Au);  // (2, 2)
    EXPECT_PRED2(near, bits[3], 0xFF00000Eu);  // (2, 3)
    EXPECT_EQ(part->get_cel_rows(), 2);
    std::unique_ptr<Lark::DDImage> whole(images.copy_image(loaded.get()));
    EXPECT_PRED2(near, whole->get_bits()[15], 0xFF00000Fu);
    EXPECT_PRED2(near, whole->get_bits()[4], 0xFF000004u);
}

}  // namespace
