// The level editor's undo history over its list of places: the snapshot
// bytes, stepping back and forth, dropping redo steps and the bound of the
// history.
#include <gtest/gtest.h>

#include <vector>

#include "gui/editor/places_with_undo.h"
#include "tests/common/stream_test_support.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace {

namespace lg = tovre::varnok::logic;
using tovre::varnok::PlacesWithUndo;

lg::Place place_at(float x) { return lg::Place(lg::ObjPresentation(0, 0, {x, 2.0f}, 3, true)); }

// The first presentation's x of every place: the content in short.
std::vector<float> xs(const PlacesWithUndo& doc) {
    std::vector<float> out;
    for (const lg::Place& p : doc.places()) out.push_back(p.presentations.at(0).position.x);
    return out;
}

// A change as the editor makes it: snapshot, then the list gets `x`.
void change(PlacesWithUndo& doc, float x) {
    doc.save_state();
    doc.places().push_back(place_at(x));
}

TEST(PlacesWithUndo, ASnapshotIsAZeroByteTheCountAndThePlaceRecords) {
    PlacesWithUndo doc;
    doc.save_state();
    ASSERT_EQ(doc.snapshot_count(), 1u);
    EXPECT_EQ(varnok_test::hex(varnok_test::contents(doc.snapshot(0))), "00 00 00 00 00 ")
        << "an empty list: five zero bytes";

    doc.places().push_back(place_at(1.0f));
    doc.places().back().keys.add("door");
    doc.places().push_back(place_at(2.0f));
    doc.save_state();
    tovre::io::MemBuf expected;
    {
        tovre::io::OStream out(&expected);
        out.set_options(0);
        tovre::io::write_byte(out, 0);
        tovre::io::write(out, std::int32_t(2));
        for (const lg::Place& p : doc.places()) p.write(out);
    }
    EXPECT_EQ(varnok_test::hex(varnok_test::contents(doc.snapshot(1))),
              varnok_test::hex(varnok_test::contents(expected)));
}

TEST(PlacesWithUndo, AnEmptyHistoryHasNeitherUndoNorRedo) {
    PlacesWithUndo doc;
    EXPECT_FALSE(doc.can_undo());
    EXPECT_FALSE(doc.can_redo());
}

TEST(PlacesWithUndo, OneChangeUndoesOnceAndRedoesOnce) {
    PlacesWithUndo doc;
    change(doc, 1.0f);
    ASSERT_TRUE(doc.can_undo());
    EXPECT_FALSE(doc.can_redo());
    doc.undo_state();
    EXPECT_EQ(doc.snapshot_count(), 2u) << "the present content was recorded first";
    EXPECT_TRUE(xs(doc).empty());
    EXPECT_FALSE(doc.can_undo());
    ASSERT_TRUE(doc.can_redo());
    doc.redo_state();
    EXPECT_EQ(xs(doc), std::vector<float>{1.0f});
    EXPECT_FALSE(doc.can_redo());
    EXPECT_TRUE(doc.can_undo());
}

// Content A (empty), change 1 gives B, change 2 gives C; then undo, undo,
// redo, a new change D, and undo again.
TEST(PlacesWithUndo, TheWorkedSequenceOfChangesUndoAndRedo) {
    PlacesWithUndo doc;
    change(doc, 1.0f);  // records A, gives B = {1}
    change(doc, 2.0f);  // records B, gives C = {1, 2}
    EXPECT_EQ(doc.snapshot_count(), 2u);
    doc.undo_state();
    EXPECT_EQ(doc.snapshot_count(), 3u) << "C recorded";
    EXPECT_EQ(xs(doc), std::vector<float>{1.0f}) << "B";
    doc.undo_state();
    EXPECT_TRUE(xs(doc).empty()) << "A";
    EXPECT_FALSE(doc.can_undo());
    doc.redo_state();
    EXPECT_EQ(xs(doc), std::vector<float>{1.0f}) << "B again";
    EXPECT_TRUE(doc.can_redo());
    change(doc, 4.0f);  // drops C; B stays the newest; gives D = {1, 4}
    EXPECT_FALSE(doc.can_redo()) << "a change after an undo drops the redo steps";
    EXPECT_EQ(doc.snapshot_count(), 2u);
    doc.undo_state();
    EXPECT_EQ(xs(doc), std::vector<float>{1.0f}) << "D recorded, B loaded";
    doc.redo_state();
    EXPECT_EQ(xs(doc), (std::vector<float>{1.0f, 4.0f})) << "D back";
}

TEST(PlacesWithUndo, TheHistoryKeepsTheNewestThousandSnapshots) {
    PlacesWithUndo doc;
    // Snapshots of the empty list, then of {0}, {1}, ... {999}; {1000} is
    // the present content.
    for (int i = 0; i <= 1000; ++i) {
        doc.save_state();
        doc.places().assign(1, place_at(float(i)));
    }
    EXPECT_EQ(doc.snapshot_count(), 1000u);
    tovre::io::MemBuf zero;
    {
        tovre::io::OStream out(&zero);
        out.set_options(0);
        tovre::io::write_byte(out, 0);
        tovre::io::write(out, std::int32_t(1));
        place_at(0.0f).write(out);
    }
    EXPECT_EQ(varnok_test::contents(doc.snapshot(0)), varnok_test::contents(zero))
        << "the empty list, recorded first, was dropped";
    // The first undo records the present content too, which drops {0}.
    int undone = 0;
    while (doc.can_undo()) {
        doc.undo_state();
        ++undone;
    }
    EXPECT_EQ(doc.snapshot_count(), 1000u);
    EXPECT_EQ(undone, 999);
    EXPECT_EQ(xs(doc), std::vector<float>{1.0f});
}

TEST(PlacesWithUndo, SetPlacesTakesNoSnapshotAndKeepsTheAddressesOfPlacesKept) {
    PlacesWithUndo doc;
    doc.places().push_back(place_at(1.0f));
    const lg::Place* first = &doc.places().front();
    doc.set_places({place_at(5.0f), place_at(6.0f)});
    EXPECT_EQ(xs(doc), (std::vector<float>{5.0f, 6.0f}));
    EXPECT_EQ(&doc.places().front(), first);
    doc.set_places({});
    EXPECT_TRUE(doc.places().empty());
    EXPECT_EQ(doc.snapshot_count(), 0u);
}

}  // namespace
