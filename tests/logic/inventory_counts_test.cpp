// Item counts near the int32 limit: a loaded inventory whose repeated keys
// cannot be summed is refused, and in-game additions stop at the limit.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "logic/inventory.h"
#include "tovre/exception.h"
#include "tovre/io/stream.h"

namespace lg = tovre::varnok::logic;
namespace io = tovre::io;

namespace {

// The largest int32 count; every case below sits at or just past it.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The inventory record as a save holds it, with any items (repeats too).
std::string inventory_bytes(const std::vector<lg::Inventory::Item>& items) {
    // Writes the stream header, a single 0 byte, the item count and then each item exactly as
    // given, repeats included, so any merging of equal names is left to Inventory::read.
    std::stringbuf buf;
    io::OStream out(&buf);
    out.write_header();
    io::write_byte(out, 0);
    io::write_count(out, items.size());
    for (const auto& item : items) lg::Inventory::write_item(out, item);
    // A failed write is recorded against the calling test, but the bytes are still returned.
    EXPECT_TRUE(out.good());
    return buf.str();
}

// stored goes into the bytes; expected is what items() must hold after an accepted read, with one
// entry per name in order of first appearance.
struct CountCase {
    const char* name;
    std::vector<lg::Inventory::Item> stored;
    bool accepted;
    std::vector<lg::Inventory::Item> expected;
};

class InventoryCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(InventoryCounts, LoadAcceptsOnlySummableCounts) {
    const CountCase& c = GetParam();
    std::stringbuf buf(inventory_bytes(c.stored));
    io::IStream in(&buf);
    in.read_header();
    lg::Inventory inv;
    // The item added before reading is in neither outcome's expected list, so read discards
    // earlier contents whether it accepts or refuses.
    inv.add_item("left over");
    if (c.accepted) {
        inv.read(in);
        EXPECT_TRUE(in.good());
        EXPECT_EQ(inv.items(), c.expected);
    } else {
        // A refused record throws io::Failure, leaves the stream failed and leaves the inventory
        // empty rather than partly filled.
        EXPECT_THROW(inv.read(in), io::Failure);
        EXPECT_TRUE(in.fail());
        EXPECT_TRUE(inv.items().empty());
    }
}

// RepeatReachesLimit sums a to (kMax - 5) + 5 = kMax and keeps b apart; RepeatPassesLimit would
// give kMax + 1. In HugeAfterDroppedOnes the -7 does not offset anything, since kMax - 7 + 1 would
// fit, yet kMax + 1 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryCounts,
    ::testing::Values(
        CountCase{"OneKeyAtLimit", {{"a", kMax}}, true, {{"a", kMax}}},
        CountCase{"RepeatReachesLimit", {{"a", kMax - 5}, {"b", 2}, {"a", 5}}, true, {{"a", kMax}, {"b", 2}}},
        CountCase{"RepeatPassesLimit", {{"a", kMax - 5}, {"a", 6}}, false, {}},
        CountCase{"TwoHugeCounts", {{"key", kMax}, {"key", kMax}}, false, {}},
        CountCase{"HugeAfterDroppedOnes", {{"a", 0}, {"a", kMax}, {"a", -7}, {"a", 1}}, false, {}},
        CountCase{"OtherKeysDoNotAdd", {{"a", kMax}, {"b", kMax}}, true, {{"a", kMax}, {"b", kMax}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InventoryCountsInGame, SetItemsRefusesAnOverflowingSum) {
    lg::Inventory inv;
    // kMax + 1 is refused as a whole and nothing is kept, while (kMax - 1) + 1 is merged into one
    // item at the limit.
    EXPECT_FALSE(inv.set_items({{"a", kMax}, {"a", 1}}));
    EXPECT_TRUE(inv.items().empty());
    EXPECT_TRUE(inv.set_items({{"a", kMax - 1}, {"a", 1}}));
    EXPECT_EQ(inv.items(), (std::vector<lg::Inventory::Item>{{"a", kMax}}));
}

TEST(InventoryCountsInGame, AddItemSaturatesAfterALoadedLimit) {
    std::stringbuf buf(inventory_bytes({{"match", kMax - 1}}));
    io::IStream in(&buf);
    in.read_header();
    lg::Inventory inv;
    inv.read(in);
    ASSERT_TRUE(in.good());
    // The first addition takes the loaded kMax - 1 to kMax; the next two leave it there instead of
    // refusing or wrapping.
    inv.add_item("match");
    inv.add_item("match");
    inv.add_item("match");
    ASSERT_EQ(inv.items().size(), 1u);
    EXPECT_EQ(inv.items()[0].second, kMax);
    // Taking one from a saturated count still works.
    EXPECT_TRUE(inv.remove_item("match"));
    EXPECT_EQ(inv.items()[0].second, kMax - 1);
}

}  // namespace
