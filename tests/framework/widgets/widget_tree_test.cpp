// The widget tree: z-order insertion and reordering, walks that survive a
// detach, show/hide, dirty marking, the update and paint walks.
#include <gtest/gtest.h>

#include <memory>

#include "framework/graphics/memory_image.h"
#include "tests/framework/widgets/widget_test_support.h"

namespace {

using widget_test::Log;
using widget_test::Probe;

std::vector<std::string> names(const Lark::WidgetContainer& c) {
    std::vector<std::string> out;
    for (Lark::Widget* w : c.children) out.push_back(static_cast<Probe*>(w)->name());
    return out;
}

TEST(WidgetTree, ChildrenStaySortedByZOrderAndReorderingKeepsTheRule) {
    Log log;
    Lark::Widget parent;
    Probe a(&log, "a"), b(&log, "b"), c(&log, "c");
    b.z_order = 5;
    parent.attach_child(&a);
    parent.attach_child(&b);
    parent.attach_child(&c);
    EXPECT_EQ(names(parent), (std::vector<std::string>{"a", "c", "b"}));  // 0, 0, 5
    parent.attach_child(&a);  // already a child: nothing
    EXPECT_EQ(parent.children.size(), 3u);

    parent.bring_to_front(&a);  // stays below the 5
    EXPECT_EQ(names(parent), (std::vector<std::string>{"c", "a", "b"}));
    parent.bring_to_back(&b);  // a 5 cannot go below the 0s
    EXPECT_EQ(names(parent), (std::vector<std::string>{"c", "a", "b"}));
    parent.bring_to_back(&a);
    EXPECT_EQ(names(parent), (std::vector<std::string>{"a", "c", "b"}));
    parent.put_in_front(&a, &c);
    EXPECT_EQ(names(parent), (std::vector<std::string>{"c", "a", "b"}));
    parent.put_behind(&a, &c);
    EXPECT_EQ(names(parent), (std::vector<std::string>{"a", "c", "b"}));

    EXPECT_EQ(a.parent, &parent);
    parent.detach_child(&a);
    EXPECT_EQ(a.parent, nullptr);
    EXPECT_FALSE(parent.has_child(&a));
    parent.detach_child(&a);  // not a child: nothing
    parent.detach_all_children(false, false);
}

TEST(WidgetTree, DetachingTheChildBeingUpdatedSkipsAndRepeatsNothing) {
    Log log;
    Lark::WidgetManager m(nullptr);
    widget_test::size_manager(m);
    Probe a(&log, "a"), b(&log, "b"), c(&log, "c"), d(&log, "d");
    for (Probe* p : {&a, &b, &c, &d}) m.attach_child(p);
    b.on_update = [&] { m.detach_child(&b); };
    c.on_update = [&] { m.bring_to_back(&c); };  // a move of the current child
    log.take();
    m.update_tree();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"a update", "b update", "c update", "d update"}));
    EXPECT_EQ(names(m), (std::vector<std::string>{"c", "a", "d"}));
    // Reached again in the same update, nothing runs twice.
    c.on_update = nullptr;
    m.update_tree();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"c update", "a update", "d update"}));
    m.detach_all_children(false, false);
}

struct Tracked : Lark::Widget {
    Tracked(Log* l, std::string n) : log(l), name(std::move(n)) {}
    ~Tracked() override { log->add(name + (parent ? " deleted in a tree" : " deleted detached")); }
    Log* log;
    std::string name;
};

TEST(WidgetTree, DetachAllChildrenDeletesEachAfterDetachingIt) {
    Log log;
    Lark::Widget parent;
    auto* a = new Tracked(&log, "a");
    auto* b = new Tracked(&log, "b");
    Tracked grandchild(&log, "g");
    a->attach_child(&grandchild);
    parent.attach_child(a);
    parent.attach_child(b);
    parent.detach_all_children(true, false);  // not recursive: g stays a child of a until a goes
    EXPECT_TRUE(parent.children.empty());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"a deleted detached", "b deleted detached"}));
    EXPECT_EQ(grandchild.parent, nullptr);

    auto* c = new Tracked(&log, "c");
    auto* d = new Tracked(&log, "d");
    parent.attach_child(c);
    c->attach_child(d);
    parent.detach_all_children(true, true);  // recursive: d is detached and deleted first
    EXPECT_EQ(log.take(), (std::vector<std::string>{"d deleted detached", "c deleted detached"}));
}

TEST(WidgetTree, IsBelowIsAPreOrderTest) {
    Log log;
    Lark::Widget root;
    Probe a(&log, "a"), a1(&log, "a1"), b(&log, "b"), stranger(&log, "s"), other(&log, "o");
    root.attach_child(&a);
    a.attach_child(&a1);
    root.attach_child(&b);
    EXPECT_TRUE(root.is_below(&a, &b));
    EXPECT_TRUE(root.is_below(&a1, &b));
    EXPECT_FALSE(root.is_below(&b, &a1));
    EXPECT_FALSE(root.is_below(&stranger, &other));
    a.detach_child(&a1);
    root.detach_all_children(false, false);
}

TEST(WidgetTree, ColourTableGrowsWithOpaqueBlack) {
    Lark::Widget w;
    w.set_color(7, Lark::Color(1, 2, 3, 4));
    ASSERT_EQ(w.colors.size(), 8u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(w.color(i), Lark::Color(0, 0, 0, 255)) << i;
    EXPECT_EQ(w.color(7), Lark::Color(1, 2, 3, 4));
    EXPECT_EQ(w.color(99), Lark::Color(0, 0, 0, 255));
    EXPECT_EQ(w.color_or(99, Lark::Color(9, 9, 9)), Lark::Color(9, 9, 9));
    const int32_t rows[2][3] = {{10, 20, 30}, {40, 50, 60}};
    w.set_colors_rgb(rows, 2);
    ASSERT_EQ(w.colors.size(), 2u);
    EXPECT_EQ(w.color(1), Lark::Color(40, 50, 60, 255));
}

TEST(WidgetTree, InvalidationSpreadsOnlyAmongTopLevelWidgets) {
    Log log;
    Lark::WidgetManager m(nullptr);
    widget_test::size_manager(m);
    Probe bottom(&log, "bottom", 0, 0, 800, 600), back(&log, "back", 0, 0, 800, 600), mid(&log, "mid", 100, 100, 100, 100),
        top(&log, "top", 150, 150, 100, 100), far(&log, "far", 500, 500, 50, 50), child(&log, "child", 5, 5, 10, 10);
    for (Probe* p : {&bottom, &back, &mid, &top, &far}) m.attach_child(p);
    mid.attach_child(&child);
    auto clean = [&] {
        for (Probe* p : {&bottom, &back, &mid, &top, &far, &child}) p->dirty = false;
        m.dirty = false;
    };
    clean();
    // Opaque: the overlapping widget above is repainted too; nothing below.
    child.invalidate();
    EXPECT_TRUE(child.dirty);
    EXPECT_TRUE(mid.dirty);
    EXPECT_TRUE(top.dirty);
    EXPECT_FALSE(back.dirty);
    EXPECT_FALSE(far.dirty);
    EXPECT_TRUE(m.dirty);

    // Full invalidation: the opaque widget below that covers the area ends
    // the walk downward.
    clean();
    top.invalidate_with_parent();
    EXPECT_TRUE(top.dirty);
    EXPECT_TRUE(mid.dirty);  // overlaps top but does not cover it
    EXPECT_TRUE(back.dirty);    // covers it: repainted, the walk stops there
    EXPECT_FALSE(bottom.dirty);
    EXPECT_TRUE(far.dirty);     // above the repainted back

    // Hiding repaints what was behind; showing only the widget itself.
    clean();
    far.set_shown(false);
    EXPECT_TRUE(back.dirty);
    EXPECT_FALSE(bottom.dirty);
    clean();
    far.set_shown(true);
    EXPECT_TRUE(far.dirty);
    EXPECT_FALSE(back.dirty);

    // A widget with alpha always repaints what is under it.
    clean();
    far.has_alpha = true;
    far.invalidate();
    EXPECT_TRUE(back.dirty);
    mid.detach_child(&child);
    m.detach_all_children(false, false);
}

TEST(WidgetTree, UpdateAndPaintWalksFollowFlagsAndOrder) {
    Log log;
    Lark::WidgetManager m(nullptr);
    widget_test::size_manager(m, 40, 30);
    Lark::MemoryImage screen;
    screen.create(40, 30);
    screen.clear();
    m.target_image = &screen;
    Probe a(&log, "a", 0, 0, 40, 30), b(&log, "b", 10, 10, 10, 10), bc(&log, "bc", 2, 2, 4, 4), hidden(&log, "h");
    a.fill = Lark::Color(255, 0, 0);
    b.fill = Lark::Color(0, 255, 0);
    bc.fill = Lark::Color(0, 0, 255);
    m.attach_child(&a);
    m.attach_child(&b);
    b.attach_child(&bc);
    m.attach_child(&hidden);
    hidden.set_shown(false);
    log.take();
    EXPECT_TRUE(m.update_tree());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"a update", "b update", "bc update", "h update"}));
    // A widget whose update flag is removed is not updated, nor are the
    // children's flags changed.
    b.flags_mod.remove = Lark::flag_update;
    m.update_tree();
    EXPECT_EQ(log.take(), (std::vector<std::string>{"a update", "h update"}));

    EXPECT_TRUE(m.paint_widgets());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"a paint", "b paint", "bc paint"}));
    EXPECT_FALSE(a.dirty);
    EXPECT_FALSE(b.dirty);
    const uint32_t* px = screen.get_bits();
    EXPECT_EQ(px[0], 0xFFFF0000u);
    EXPECT_EQ(px[10 * 40 + 10], 0xFF00FF00u);
    EXPECT_EQ(px[12 * 40 + 12], 0xFF0000FFu);
    // Nothing dirty: nothing drawn.
    EXPECT_FALSE(m.paint_widgets());
    EXPECT_TRUE(log.take().empty());
    // A child's damage repaints its whole top-level widget, clipped to it.
    bc.invalidate();
    EXPECT_TRUE(m.paint_widgets());
    EXPECT_EQ(log.take(), (std::vector<std::string>{"b paint", "bc paint"}));
    // A mark-dirty flag makes every walk invalidate.
    a.flags_mod.add = Lark::flag_mark_dirty;
    m.update_tree();
    EXPECT_TRUE(a.dirty);
    b.detach_child(&bc);
    m.detach_all_children(false, false);
}

class HoleWidget : public Probe {
public:
    using Probe::Probe;
    bool is_point_visible(int x, int) const override { return x >= 10; }
};

TEST(WidgetTree, HitTestsFallThroughHolesAndSkipHiddenOrUnmousedWidgets) {
    Log log;
    Lark::WidgetManager m(nullptr);
    widget_test::size_manager(m);
    Probe under(&log, "under", 0, 0, 100, 100);
    HoleWidget over(&log, "over", 0, 0, 50, 50);
    Probe inner(&log, "inner", 60, 60, 20, 20), nested(&log, "nested", 5, 5, 5, 5);
    m.attach_child(&under);
    m.attach_child(&over);
    m.attach_child(&inner);
    inner.attach_child(&nested);
    Lark::WidgetPoint local;
    EXPECT_EQ(m.widget_at(5, 5, local), &under);  // the hole
    EXPECT_EQ(m.widget_at(20, 5, local), &over);
    EXPECT_EQ(local.x, 20);
    EXPECT_EQ(m.widget_at(66, 67, local), &nested);
    EXPECT_EQ(local.x, 1);
    EXPECT_EQ(local.y, 2);
    over.mouse_insets[0] = 30;  // the hit rectangle shrinks
    EXPECT_EQ(m.widget_at(20, 5, local), &under);
    inner.mouse_visible = false;  // its own area no longer takes part; children still do
    EXPECT_EQ(m.widget_at(62, 62, local), &under);
    EXPECT_EQ(m.widget_at(66, 66, local), &nested);
    inner.flags_mod.remove = Lark::flag_allow_mouse;
    EXPECT_EQ(m.widget_at(66, 66, local), &under);
    inner.detach_child(&nested);
    m.detach_all_children(false, false);
}

}  // namespace
