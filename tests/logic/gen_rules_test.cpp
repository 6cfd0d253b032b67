// The task generators' rules: pools and fit, random placement and filling,
// the feasibility check, levelling of key groups, difference counts, title,
// image and pair choices, the checks' log texts and the stream forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <list>
#include <map>
#include <sstream>
#include <string>

#include "logic/generation/necessary_objects_differences.h"
#include "logic/generation/necessary_objects_keys.h"
#include "logic/generation/necessary_objects_titles.h"
#include "logic/logic_log.h"
#include "logic/play_params.h"
#include "level_tree.h"
#include "logic/data/headless_creator.h"
#include "logic/data/places_text.h"
#include "logic/level_marking.h"
#include "logic_test_support.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tovre/random.h"

namespace {

namespace lg = tovre::varnok::logic;
using lg::NecessaryObjects;
using Places = NecessaryObjects::Places;

// A catalogue of static objects: name -> {title, keys, randomable, item}.
struct Obj {
    // The arguments are positional, in the order name, title, keys, randomable, item, takeable, so
    // {"rock", "t5", {}, false, false, false} is non-randomable, not an item and untakeable; by
    // default an object has no keys, is randomable, is not an item and is takeable.
    Obj(std::string n, std::string t, std::vector<std::string> k = {}, bool r = true, bool i = false, bool tk = true)
        : name(std::move(n)), title(std::move(t)), keys(std::move(k)), randomable(r), item(i), takeable(tk) {}
    std::string name;
    std::string title;
    std::vector<std::string> keys;
    bool randomable;
    bool item;
    bool takeable;
};

// Each object gets its own presentation, name plus ".png", which carries its title, keys and
// takeable flag. Objects are added in vector order, and the pool tests expect their names back in
// that order.
lg::ObjsDataManager catalogue(const std::vector<Obj>& objs) {
    lg::ObjsDataManager m;
    for (const auto& o : objs) {
        auto p = logic_test::add_presentation(m, o.name + ".png", o.title, o.keys);
        p->takeable = o.takeable;
        logic_test::add_static(m, o.name, o.name + ".png", o.item, o.randomable);
    }
    return m;
}

// Place i stands at x = 10 * i. A non-empty fixed name occupies it with that object, and keys
// limit which objects fit there.
lg::Place place(int index, const std::string& fixed = {}, std::vector<std::string> keys = {}) {
    lg::Place p(logic_test::at(10.0f * index, 0.0f));
    p.fixed_obj_name = fixed;
    for (const auto& k : keys) p.keys.add(k);
    return p;
}

// Inverts place(): x = 10 * i gives back i.
int place_index(const lg::ObjPlacement& p) { return static_cast<int>(p.presentation.position.x / 10.0f); }

std::vector<std::string> names(const NecessaryObjects::PoolList& list) {
    std::vector<std::string> out;
    for (const auto& d : list) out.push_back(d->name());
    return out;
}

// Counts the draws made while it is installed.
class CountingRandom : public tovre::RandomGenerator {
public:
    explicit CountingRandom(uint32_t seed = 1) : RandomGenerator(seed) { previous_ = tovre::set_random_generator(this); }
    ~CountingRandom() override { tovre::set_random_generator(previous_); }
    int32_t next() override {
        ++draws;
        return RandomGenerator::next();
    }
    int draws = 0;

private:
    tovre::RandomGenerator* previous_;
};

// Log entries written while it lives.
class LogCapture {
public:
    LogCapture() { previous_ = lg::set_log_observer(&LogCapture::observe); entries().clear(); }
    ~LogCapture() { lg::set_log_observer(previous_); }
    static std::vector<std::string>& entries() {
        static std::vector<std::string> e;
        return e;
    }

private:
    static void observe(const char*, int, const std::string& text) { entries().push_back(text); }
    lg::LogObserver previous_;
};

// ---- Pools, fit, placement, filling ------------------------------------------

TEST(GenPools, RandomAndKeysPoolsFilterItemsAndNonRandomable) {
    // The random pool keeps apple and ball: key is an item and vase is not randomable. The keys
    // pool for "red" keeps only apple, because ball lacks the key.
    const auto m = catalogue({{"apple", "t", {"red"}}, {"key", "t", {"red"}, true, true}, {"vase", "t", {"red"}, false},
                              {"ball", "t", {"round"}}});
    const auto pool = NecessaryObjects::random_pool(m);
    EXPECT_EQ(names(NecessaryObjects::pool_objects(pool)), (std::vector<std::string>{"apple", "ball"}));
    lg::KeysHolder red;
    red.add("red");
    EXPECT_EQ(names(NecessaryObjects::pool_objects(NecessaryObjects::keys_pool(m, red))),
              (std::vector<std::string>{"apple"}));
}

TEST(GenPools, RemoveByTitleMovesLastIntoGap) {
    const auto m = catalogue({{"a", "x"}, {"b", "y"}, {"c", "x"}, {"d", "z"}, {"e", "w"}});
    auto list = NecessaryObjects::pool_objects(NecessaryObjects::random_pool(m));
    NecessaryObjects::remove_by_title_key(m, list, "x");
    // From the back: c goes (e fills slot 2), then a goes (d fills slot 0).
    EXPECT_EQ(names(list), (std::vector<std::string>{"d", "b", "e"}));
    // b sits in slot 1 and is the last object but one, so e moves into its gap, which leaves d, e.
    NecessaryObjects::remove_by_presentation(m, list, "b.png");
    EXPECT_EQ(names(list), (std::vector<std::string>{"d", "e"}));
}

// With an empty list there is nothing to draw: no random number is taken, no object is returned
// and both places stay free.
TEST(GenPlacement, EmptyPoolDrawsNothing) {
    const lg::ObjsDataManager m;
    CountingRandom rng;
    std::vector<lg::ObjPlacement> placements;
    NecessaryObjects::PoolList list;
    Places places{place(0), place(1)};
    const auto r = NecessaryObjects::place_random_object(m, placements, list, places, 1);
    EXPECT_FALSE(r.obj);
    EXPECT_EQ(rng.draws, 0);
    EXPECT_EQ(places.size(), 2u);
}

TEST(GenPlacement, ObjectThatFitsNothingIsDroppedAndWindowsRepeat) {
    const auto m = catalogue({{"apple", "t", {}}, {"lamp", "t", {"tall"}}});
    std::vector<lg::ObjPlacement> placements;
    auto list = NecessaryObjects::pool_objects(NecessaryObjects::random_pool(m));
    Places places{place(0, {}, {"tall"})};
    // Whatever is drawn first, apple fits no place and leaves the list; lamp is placed.
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        tovre::srand(seed);
        auto l = list;
        Places p = places;
        placements.clear();
        // The last argument is the window count: the lamp goes on the one tall place once per
        // window, as windows 0 and 1, and that place leaves the free list.
        const auto r = NecessaryObjects::place_random_object(m, placements, l, p, 2);
        ASSERT_TRUE(r.obj);
        EXPECT_EQ(r.obj->name(), "lamp");
        ASSERT_EQ(placements.size(), 2u);
        EXPECT_EQ(placements[0].presentation.window_index, 0);
        EXPECT_EQ(placements[1].presentation.window_index, 1);
        EXPECT_TRUE(p.empty());
        // If apple was drawn first it was dropped, and the lamp then emptied the list; if the lamp
        // was drawn first, apple was never tried and stays.
        EXPECT_TRUE(l.empty() || names(l) == std::vector<std::string>{"apple"});
    }
}

TEST(GenFilling, PercentageOfAllPlaces) {
    std::vector<Obj> objs;
    for (int i = 0; i < 20; ++i) objs.push_back({"o" + std::to_string(i + 10), "t" + std::to_string(i)});
    const auto m = catalogue(objs);
    struct Case {
        float percentage;
        std::size_t fixed;  // places already used
        std::size_t expected_new;
    };
    // 10 places: the loop runs while p * 0.01 > used / 10.
    for (const Case c : {Case{0, 0, 0}, Case{30, 0, 3}, Case{35, 0, 4}, Case{30, 3, 0}, Case{50, 2, 3}, Case{100, 0, 10}}) {
        std::vector<lg::ObjPlacement> placements;
        auto list = NecessaryObjects::pool_objects(NecessaryObjects::random_pool(m));
        Places places;
        for (std::size_t i = c.fixed; i < 10; ++i) places.push_back(place(static_cast<int>(i)));
        NecessaryObjects::fill_to_percentage(m, placements, list, places, 10, c.percentage);
        EXPECT_EQ(placements.size(), c.expected_new) << c.percentage << " " << c.fixed;
    }
    // No places at all: the quotient is not a number and nothing happens.
    std::vector<lg::ObjPlacement> placements;
    auto list = NecessaryObjects::pool_objects(NecessaryObjects::random_pool(m));
    Places none;
    NecessaryObjects::fill_to_percentage(m, placements, list, none, 0, 100.0f);
    EXPECT_TRUE(placements.empty());
}

TEST(GenPick, NoFittingFreePlace) {
    const auto m = catalogue({{"apple", "t_apple", {}}});
    CountingRandom rng;
    // Place 0 is occupied by the fixed apple, and place 1 wants "tall", which apple lacks, so no
    // free place fits. The search then fails without drawing.
    const auto r = NecessaryObjects::pick_place_by_title_key(m, {place(0, "apple"), place(1, {}, {"tall"})}, "t_apple");
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.obj_name.empty());
    EXPECT_EQ(rng.draws, 0);
}

// ---- Feasibility ---------------------------------------------------------------

TEST(GenFeasibility, CanAlwaysFillTable) {
    // a and b carry key x, while c and d carry none.
    const auto m = catalogue({{"a", "ta", {"x"}}, {"b", "tb", {"x"}}, {"c", "tc", {}}, {"d", "td", {}}});
    const auto a = m.find_obj_data("a"), b = m.find_obj_data("b"), c = m.find_obj_data("c"), d = m.find_obj_data("d");
    using PL = NecessaryObjects::PoolList;
    struct Case {
        const char* what;
        std::vector<PL> tasks;
        PL pool;
        uint32_t needed;
        Places free;
        bool expected;
    };
    // Each task is a list of candidate objects. The pool must supply `needed` more distinct
    // objects, and the answer is true only when every task and every needed pool object still gets
    // a place whichever free places the draws pick.
    const std::vector<Case> cases = {
        {"no tasks, needed 0", {}, {c}, 0, {}, true},
        {"fewer pool objects than needed", {}, {c}, 2, {place(0), place(1), place(2)}, false},
        {"one task, one place", {{a}}, {}, 0, {place(0, {}, {"x"})}, true},
        {"two tasks compete for one place", {{a}, {b}}, {}, 0, {place(0, {}, {"x"})}, false},
        {"two tasks, two places", {{a}, {b}}, {}, 0, {place(0, {}, {"x"}), place(1)}, true},
        {"task takes the only place the pool needs", {{a}}, {c}, 1, {place(0)}, false},
        {"task and pool object", {{a}}, {c}, 1, {place(0), place(1)}, true},
        {"pool objects with too few places", {}, {c, d}, 2, {place(0)}, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(NecessaryObjects::can_always_fill(m, k.tasks, k.pool, k.needed, k.free), k.expected) << k.what;
}

TEST(GenFeasibility, AnEarlierHolderThatCanMoveGivesItsPlaceToALaterOne) {
    // Places by key: an object fits the places whose key it carries.
    const auto m = catalogue({{"ab1", "t1", {"a", "b"}}, {"ab2", "t2", {"a", "b"}}, {"ac", "t3", {"a", "c"}},
                              {"ad", "t4", {"a", "d"}}});
    const auto ab1 = m.find_obj_data("ab1"), ab2 = m.find_obj_data("ab2"), ac = m.find_obj_data("ac"),
               ad = m.find_obj_data("ad");
    // Each place carries one key, and B2 is a second b place. In the first case ab1 may be drawn
    // onto A and ac onto C, which leaves B for ab2; but if ab1 lands on B and ac on A, ab2 has
    // nothing. With B2 present, ab2 always has a place.
    const lg::Place A = place(0, {}, {"a"}), B = place(1, {}, {"b"}), C = place(2, {}, {"c"}), D = place(3, {}, {"d"}),
                    B2 = place(4, {}, {"b"});
    using PL = NecessaryObjects::PoolList;
    struct Case {
        const char* what;
        std::vector<PL> tasks;
        PL pool;
        uint32_t needed;
        Places free;
        bool expected;
    };
    // In the failing cases a draw can leave the last one without a place
    // (the first on B, the second on A): counting it needs the first holder
    // of A to move to B so that the second takes A.
    const std::vector<Case> cases = {
        {"tasks on A or B, A or C, A or B", {{ab1}, {ac}, {ab2}}, {}, 0, {A, B, C}, false},
        {"the same with a second place B", {{ab1}, {ac}, {ab2}}, {}, 0, {A, B, C, B2}, true},
        {"pool objects on A or B, A or B, A or D", {}, {ab1, ab2, ad}, 3, {A, B, D}, false},
        {"the same with a second place B", {}, {ab1, ab2, ad}, 3, {A, B, D, B2}, true},
    };
    for (const auto& k : cases)
        EXPECT_EQ(NecessaryObjects::can_always_fill(m, k.tasks, k.pool, k.needed, k.free), k.expected) << k.what;
}

// ---- Keys ------------------------------------------------------------------------

TEST(GenKeys, LevellingTable) {
    using L = lg::NecessaryObjectsKeys::Levelling;
    struct Case {
        std::vector<int32_t> counts;
        uint32_t remaining;
        std::vector<int32_t> sure, maybe;
        uint32_t leftover;
    };
    // Read from the table: for counts {0, 0, 2} and 5 to hand out, groups 0 and 1 are raised one
    // at a time in index order up to 2. That uses four (sure 0, 1, 0, 1), and the one left
    // (leftover 1) is too few for another round over three groups. For {0, 0} and 3, one round
    // over both uses two and leaves one. No groups, or nothing to hand out, gives empty lists and
    // leftover 0.
    const std::vector<Case> cases = {
        {{0, 0, 2}, 5, {0, 1, 0, 1}, {0, 1, 2}, 1},
        {{0, 0, 2}, 0, {}, {}, 0},
        {{}, 3, {}, {}, 0},
        {{1, 0}, 1, {1}, {1, 0}, 0},
        {{0, 0}, 3, {0, 1}, {0, 1}, 1},
        {{3, 0, 3}, 4, {1, 1, 1}, {1, 0, 2}, 1},
    };
    for (const auto& c : cases) {
        const L l = lg::NecessaryObjectsKeys::level_record(c.counts, c.remaining);
        EXPECT_EQ(l.sure, c.sure) << c.remaining;
        EXPECT_EQ(l.maybe, c.maybe) << c.remaining;
        EXPECT_EQ(l.leftover, c.leftover) << c.remaining;
    }
}

TEST(GenKeys, GroupCheckTable) {
    const auto m = catalogue({{"r1", "t", {"red"}}, {"r2", "t", {"red"}}, {"g1", "t", {"green"}}});
    // With no groups and no places there is nothing to place, and the check passes.
    EXPECT_TRUE(lg::NecessaryObjectsKeys::check_groups(m, {}, {}));

    lg::NecessaryObjectsKeys gen;
    // Red asks for two objects and green for one, so three places must be covered between fixed
    // and free ones.
    gen.groups = {{"g_red", {}, 2}, {"g_green", {}, 1}};
    gen.groups[0].keys.add("red");
    gen.groups[1].keys.add("green");
    struct Case {
        const char* what;
        Places places;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"three open places", {place(0), place(1), place(2)}, true},
        {"two places for three objects", {place(0), place(1)}, false},
        {"fixed red covers one", {place(0, "r1"), place(1), place(2)}, true},
        {"green needs its key place", {place(0, {}, {"red"}), place(1, {}, {"red"}), place(2, {}, {"green"})}, true},
        {"no place for green", {place(0, {}, {"red"}), place(1, {}, {"red"}), place(2, {}, {"red"})}, false},
        {"all covered by fixed places", {place(0, "r1"), place(1, "r2"), place(2, "g1")}, true},
    };
    // A fixed object counts for the group whose key it carries, so r1 on place 0 leaves only one
    // red and one green to place. A place keyed "red" takes no green object, which is why three
    // red places fail.
    for (const auto& c : cases) EXPECT_EQ(gen.prepare(m, c.places), c.expected) << c.what;
    // A count from the level file far beyond the places is refused at once.
    gen.groups[0].num = 4000000000u;
    EXPECT_FALSE(gen.prepare(m, {place(0), place(1), place(2)}));
}

TEST(GenKeys, XmlGroupsStopAtFirstGap) {
    const std::string path = std::string(VARNOK_BINARY_DIR) + "/gen_keys_gap.xml";
    {
        std::ofstream f(path);
        f << "<root><level><play_params><necessary_objects num=\"4\" output_group=\"2\">"
             "<group0 title=\"g0\" num=\"2\" key0=\"a\" key1=\"b\" key3=\"d\"/>"
             "<group2 title=\"g2\" num=\"1\" key0=\"c\"/>"
             "</necessary_objects></play_params></level></root>";
    }
    tovre::larkui::XmlAttributeDocument doc;
    ASSERT_TRUE(doc.load(path));
    lg::NecessaryObjectsKeys gen;
    // group0 keeps key0 and key1 but not key3, because key2 is missing; group2 is never read,
    // because group1 is missing.
    gen.load_xml(doc, "level/play_params/necessary_objects");
    EXPECT_EQ(gen.num, 4u);
    EXPECT_EQ(gen.output_group, 2u);
    ASSERT_EQ(gen.groups.size(), 1u);
    EXPECT_EQ(gen.groups[0].title, "g0");
    EXPECT_EQ(gen.groups[0].num, 2u);
    EXPECT_EQ(gen.groups[0].keys.keys(), (lg::KeysHolder::Set{"a", "b"}));
}

TEST(GenKeys, FixedPlacesCoverGroupAndRepeatsWhenShort) {
    const auto m = catalogue({{"apple", "t", {"red"}}, {"book", "t", {"red"}}, {"leaf", "t", {"green"}}});
    lg::NecessaryObjectsKeys gen;
    gen.groups = {{"g_red", {}, 1}, {"g_green", {}, 3}};
    gen.groups[0].keys.add("red");
    gen.groups[1].keys.add("green");
    const Places places{place(0), place(1, "apple"), place(2), place(3), place(4)};
    // At 0 % nothing beyond the groups' objects is placed, so the four placements are all group
    // objects.
    const auto r = gen.generate(m, places, 0.0f);
    auto* list = dynamic_cast<lg::TasksListGroups*>(r.list.get());
    ASSERT_TRUE(list);
    // The fixed apple covers red; only leaf carries green, so it stands three times.
    ASSERT_EQ(r.placements.size(), 4u);
    EXPECT_EQ(r.placements[0].obj_name, "apple");
    for (int i = 1; i < 4; ++i) EXPECT_EQ(r.placements[i].obj_name, "leaf");
    ASSERT_TRUE(list->group(0));
    EXPECT_EQ(list->group(0)->title, "g_green");
    EXPECT_EQ(list->group(0)->count, 3);
    EXPECT_EQ(list->group(1)->count, 1);
}

// The editor's question on a by_keys level as the program asks it: the
// level loaded, the editor's places set, then the check of automatic filling.
TEST(GenKeys, EditorCheckOfALoadedLevel) {
    level_test::LevelTree tree;
    // Two catalogue objects glow, neither of which random filling may
    // place: a non-randomable lantern and an item.
    std::string objects = level_test::read_file("data/logic/objects/static.xml");
    int next = 0;  // the objects' elements are numbered without gaps
    while (objects.find("<obj" + std::to_string(next) + ">") != std::string::npos) ++next;
    const std::string lantern = "obj" + std::to_string(next), glow_key = "obj" + std::to_string(next + 1);
    // Both new objects carry the key "glow": the lantern is not randomable and glow_key is an
    // item, so random filling may use neither. They are inserted just before the last closing
    // </objects> tag.
    objects.insert(objects.rfind("</objects>"),
                   "<" + lantern + R"(><name value="lantern"/><randomable value="false"/>
                        <presentation file_name="lantern.png" title_key="t_lantern" key0="glow"/></)" + lantern +
                       "><" + glow_key + R"(><name value="glow_key"/><item value="true"/><randomable value="true"/>
                        <presentation file_name="glow_key.png" title_key="t_glow_key" key0="glow"/></)" + glow_key + ">");
    tree.dir.write("data/logic/objects/static.xml", objects);
    // The catalogue is read again so that the two added objects are part of it before any level is
    // loaded.
    tree.reader.read_all(false);
    // Writes a by_keys level with the given groups and loads it through the headless creator, as
    // the program does. Each free place gets its own x (60, 130, …) and its own level (10, 11, …),
    // and the result is the level marking's automatic-fill check.
    const auto check = [&](const std::string& groups, int free_places) {
        tree.dir.write("data/levels/k.xml",
                       "<root><level><play_params play_mode=\"by_keys\"><necessary_objects num=\"1\">" + groups +
                           "</necessary_objects></play_params><window0 position=\"0;0\" dimensions=\"800;600\"/>"
                           "<plane0 dimensions=\"800;600\"/></level></root>");
        tovre::varnok::core::HeadlessGameCreator creator(tree.reader, "data/levels/k");
        lg::Game game;
        creator.game = &game;
        game.take_creator(creator, false);
        game.level_marking().load(game, "data/levels/k", false);
        std::string text;
        for (int i = 0; i < free_places; ++i)
            text += "place x=" + std::to_string(60 + 70 * i) + " y=150 level=" + std::to_string(10 + i) + "\n";
        std::istringstream in(text);
        std::list<lg::Place> places;
        std::string error;
        EXPECT_TRUE(tovre::varnok::core::parse_places(in, places, error)) << error;
        game.level_marking().set_places(places);
        return game.level_marking().check_auto_fill(game);
    };
    const char* const glow = R"(<group0 title="g_glow" num="3" key0="glow"/>)";
    struct Case {
        const char* what;
        std::string groups;
        int free_places;
        bool expected;
    };
    const Case cases[] = {
        // Nothing can be drawn for the glowing group: it asks for nothing.
        {"only unplaceable objects glow", glow, 1, true},
        {"only unplaceable objects glow, no place", glow, 0, true},
        {"and a tall one beside it", std::string(glow) + R"(<group1 title="g_tall" num="1" key0="tall"/>)", 1, true},
        {"three tall ones on three places", R"(<group0 title="g_tall" num="3" key0="tall"/>)", 3, true},
        {"three tall ones on two places", R"(<group0 title="g_tall" num="3" key0="tall"/>)", 2, false},
        {"a tall one with no place left", std::string(glow) + R"(<group1 title="g_tall" num="1" key0="tall"/>)", 0,
         false},
        // A count far beyond the places is refused without listing it all.
        {"four billion tall ones", R"(<group0 title="g_tall" num="4000000000" key0="tall"/>)", 3, false},
    };
    for (const Case& c : cases) EXPECT_EQ(check(c.groups, c.free_places), c.expected) << c.what;
}

// ---- Differences ----------------------------------------------------------------

struct DiffCase {
    const char* what;
    uint32_t num;
    float percentage;
    std::vector<std::string> fixed;  // per place; "" free
    int expected_differences;        // -1: do not check
};

TEST(GenDifferences, CountsAndPlacements) {
    // key is an item, rock is untakeable and not randomable, and vase is not randomable, so these
    // three never come from random filling.
    const auto m = catalogue({{"apple", "t1"}, {"pear", "t2"}, {"cup", "t3"}, {"key", "t4", {}, true, true},
                              {"rock", "t5", {}, false, false, false}, {"vase", "t6", {}, false}});
    const std::vector<DiffCase> cases = {
        {"no places", 2, 100, {}, 0},
        {"num 0", 0, 100, {"", "", "apple"}, 0},
        {"percentage 0: fixed only", 5, 0, {"", "vase", "", "pear"}, 2},
        {"items and untakeable never differ", 5, 0, {"key", "rock", "vase"}, 1},
        {"num beyond occupied places", 9, 100, {"", "", "", "vase"}, 4},
    };
    for (const auto& c : cases) {
        lg::NecessaryObjectsDifferences gen;
        gen.num = c.num;
        gen.output_group = 1;
        Places places;
        for (std::size_t i = 0; i < c.fixed.size(); ++i) places.push_back(place(static_cast<int>(i), c.fixed[i]));
        const auto r = gen.generate(m, places, c.percentage);
        auto* list = dynamic_cast<lg::TasksListDifferences*>(r.list.get());
        ASSERT_TRUE(list) << c.what;
        EXPECT_EQ(list->output_group(), 1u);
        EXPECT_EQ(list->differences_left(), c.expected_differences) << c.what;
        // Each occupied place: one placement (a difference) or two (windows 0 and 1).
        std::map<int, int> per_place;
        for (const auto& p : r.placements) ++per_place[place_index(p)];
        int singles = 0;
        for (const auto& [i, n] : per_place) {
            EXPECT_TRUE(n == 1 || n == 2) << c.what;
            singles += n == 1;
        }
        EXPECT_EQ(singles, c.expected_differences) << c.what;
        // An item or an untakeable object must never become a difference, so it always appears in
        // both windows.
        for (const auto& p : r.placements) {
            if (p.obj_name == "key" || p.obj_name == "rock") {
                EXPECT_EQ(per_place[place_index(p)], 2) << c.what;
            }
        }
    }
}

// Draws that are always 0 pass every "r / 32767 <= needed / n" test: with no
// difference needed, none may be chosen all the same.
TEST(GenDifferences, ZeroDrawsNeverExceedTheCount) {
    // Returns 0 on every draw, making each random comparison choose as much as it can.
    class ZeroRandom : public tovre::RandomGenerator {
    public:
        ZeroRandom() { previous_ = tovre::set_random_generator(this); }
        ~ZeroRandom() override { tovre::set_random_generator(previous_); }
        int32_t next() override { return 0; }

    private:
        tovre::RandomGenerator* previous_;
    } zero;
    const auto m = catalogue({{"apple", "t1"}, {"pear", "t2"}, {"cup", "t3"}});
    for (uint32_t num : {0u, 1u, 2u}) {
        lg::NecessaryObjectsDifferences gen;
        gen.num = num;
        // Three fixed places give six placements; each difference removes one of them, so num 1
        // gives five.
        const auto r = gen.generate(m, {place(0, "apple"), place(1, "pear"), place(2, "cup")}, 0.0f);
        auto* list = dynamic_cast<lg::TasksListDifferences*>(r.list.get());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->differences_left(), static_cast<int32_t>(num));
        EXPECT_EQ(r.placements.size(), 6u - num);
    }
}

TEST(GenDifferences, PrepareNeedsFreePlacesForMissingDifferences) {
    const auto m = catalogue({{"apple", "t1"}, {"pear", "t2"}});
    lg::NecessaryObjectsDifferences gen;
    gen.num = 2;
    // Both fixed objects can serve as the two differences.
    EXPECT_TRUE(gen.prepare(m, {place(0, "apple"), place(1, "pear")}));
    // The free place can take pear, the only pool object besides the fixed apple.
    EXPECT_TRUE(gen.prepare(m, {place(0, "apple"), place(1)}));
    // The free place wants "tall", which no object carries, so the second difference has nowhere
    // to go.
    EXPECT_FALSE(gen.prepare(m, {place(0, "apple"), place(1, {}, {"tall"})}));
    gen.num = 3;
    EXPECT_FALSE(gen.prepare(m, {place(0), place(1), place(2)}));  // only two pool objects
}

// ---- Titles, images, pairs ------------------------------------------------------

TEST(GenTitles, WantedTitlesInOrderEachTakingAPlace) {
    const auto m = catalogue({{"apple", "t_apple"}, {"pear", "t_pear"}, {"cup", "t_cup"}});
    lg::NecessaryObjectsTitles gen;
    gen.num = 3;
    gen.titles = {"t_cup", "t_apple", "t_pear"};
    // num 3 meets only two places, so the titles are placed in their listed order until the places
    // run out, and t_pear is dropped.
    const auto r = gen.generate(m, {place(0), place(1)}, 100.0f);
    auto* list = dynamic_cast<lg::TasksListTitles*>(r.list.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->titles(), (std::vector<std::string>{"t_cup", "t_apple"}));
    ASSERT_EQ(r.placements.size(), 2u);
    EXPECT_EQ(r.placements[0].obj_name, "cup");
    EXPECT_EQ(r.placements[1].obj_name, "apple");
}

TEST(GenTitles, FixedWantedObjectNeedsNoDrawAndExtrasNeverRepeatATitle) {
    const auto m = catalogue({{"apple", "t_apple"}, {"apple2", "t_apple"}, {"pear", "t_pear"}, {"cup", "t_cup"}});
    lg::NecessaryObjectsTitles gen;
    gen.num = 1;
    gen.titles = {"t_apple"};
    {
        CountingRandom rng;
        // The fixed apple2 already carries t_apple, so the task needs no draw, and at 0 % the free
        // place 0 stays empty.
        const auto r = gen.generate(m, {place(0), place(1, "apple2")}, 0.0f);
        EXPECT_EQ(rng.draws, 0);
        ASSERT_EQ(r.placements.size(), 1u);
        EXPECT_EQ(r.placements[0].obj_name, "apple2");
        EXPECT_EQ(place_index(r.placements[0]), 1);
    }
    gen.num = 3;
    // apple and apple2 share t_apple. Over many seeds the two extra tasks must still differ from
    // it and from each other, while the listed title always comes first.
    for (uint32_t seed = 1; seed < 30; ++seed) {
        tovre::srand(seed);
        const auto r = gen.generate(m, {place(0), place(1), place(2), place(3), place(4)}, 100.0f);
        auto* list = dynamic_cast<lg::TasksListTitles*>(r.list.get());
        ASSERT_TRUE(list);
        auto titles = list->titles();
        ASSERT_EQ(titles.size(), 3u);
        EXPECT_EQ(titles[0], "t_apple");
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(std::unique(titles.begin(), titles.end()), titles.end()) << seed;
    }
}

TEST(GenImages, TaskPictureFollowsThePlace) {
    const auto m = catalogue({{"apple", "t_apple"}});
    lg::NecessaryObjectsImages gen(lg::PresentationData::icon);
    gen.num = 1;
    gen.presentation_names = {"apple.png"};
    lg::Place p = place(0);
    p.presentations.front().drawing_params.angle = 45.0f;
    p.presentations.front().drawing_params.reflection_ver = true;
    const auto r = gen.generate(m, {p}, 0.0f);
    auto* list = dynamic_cast<lg::TasksListImages*>(r.list.get());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->images().size(), 1u);
    // The fields follow describe()'s order (name, angle, horizontal mirror, vertical mirror), so
    // reflection_ver on the place shows up as the vertical mirror of the task.
    EXPECT_EQ(list->images()[0], (lg::ImageTask{"apple.png", 45.0f, false, true}));
}

TEST(GenTitles, PrepareTable) {
    const auto m = catalogue({{"apple", "t_apple"}, {"pear", "t_pear"}, {"lamp", "t_lamp", {"tall"}}});
    lg::NecessaryObjectsTitles gen;
    gen.titles = {"t_apple", "t_lamp"};
    struct Case {
        const char* what;
        uint32_t num;
        Places places;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"enough places", 3, {place(0), place(1), place(2)}, true},
        {"lamp has no place", 2, {place(0, {}, {"round"}), place(1)}, false},
        {"fixed lamp", 2, {place(0, "lamp"), place(1)}, true},
        {"extra needs a place", 3, {place(0, "lamp"), place(1)}, false},
        {"num below listed titles", 1, {place(0), place(1), place(2)}, false},
    };
    for (const auto& c : cases) {
        gen.num = c.num;
        EXPECT_EQ(gen.prepare(m, c.places), c.expected) << c.what;
    }
}

TEST(GenPairs, TaskModesAndReadyPairs) {
    const auto m = catalogue({{"cup", "t_cup"}, {"cup2", "t_cup"}, {"cup3", "t_cup"}, {"cup4", "t_cup"}});
    for (int32_t mode : {0, 1}) {
        lg::NecessaryObjectsPairs gen(mode);
        gen.num = 2;
        // All four cups share t_cup, so title mode can form only one pair, while num mode repeats
        // the title for a second pair. At 0 % each pair places exactly two objects.
        const auto r = gen.generate(m, {place(0), place(1), place(2), place(3), place(4)}, 0.0f);
        auto* list = dynamic_cast<lg::TasksListPairs*>(r.list.get());
        ASSERT_TRUE(list);
        // Titles mode: one pair per title; num mode: the title repeats.
        EXPECT_EQ(list->titles().size(), mode == 0 ? 1u : 2u);
        EXPECT_EQ(r.placements.size(), 2u * list->titles().size());
    }
    // Two fixed places of one wanted title form a ready pair.
    lg::NecessaryObjectsPairs gen(0);
    gen.num = 1;
    gen.titles = {"t_cup"};
    // cup3 and cup are fixed on places 1 and 3 with the wanted title, so they already form the
    // pair; with no filling, only those two appear.
    const auto r = gen.generate(m, {place(0), place(1, "cup3"), place(2), place(3, "cup"), place(4)}, 0.0f);
    ASSERT_EQ(r.placements.size(), 2u);
    EXPECT_EQ(r.placements[0].obj_name == "cup3" ? 1 : 3, place_index(r.placements[0]));
    EXPECT_EQ(r.placements[1].obj_name == "cup3" ? 1 : 3, place_index(r.placements[1]));
    EXPECT_NE(r.placements[0].obj_name, r.placements[1].obj_name);
    // One place left: no draw for extra pairs.
    CountingRandom rng;
    lg::NecessaryObjectsPairs single(1);
    single.num = 3;
    // One place cannot hold a pair, so no random number is drawn and nothing is placed.
    const auto r1 = single.generate(m, {place(0)}, 0.0f);
    EXPECT_EQ(rng.draws, 0);
    EXPECT_TRUE(r1.placements.empty());
}

TEST(GenPairs, PrepareRequiresNumPairsEveryRun) {
    const auto m = catalogue({{"cup", "t_cup"}, {"cup2", "t_cup"}, {"pear", "t_pear"}, {"pear2", "t_pear"}});
    lg::NecessaryObjectsPairs gen(0);
    gen.num = 2;
    // Two pairs need four places, and three places are refused.
    EXPECT_TRUE(gen.prepare(m, {place(0), place(1), place(2), place(3)}));
    EXPECT_FALSE(gen.prepare(m, {place(0), place(1), place(2)}));
}

// ---- Checks and their texts -----------------------------------------------------

// A wanted key that no object (but an item) has: one entry on the unnamed
// information channel, the class's message and the key, one line.
TEST(GenCheck, MissingWantedObjectsAreLoggedAndRefused) {
    const auto m = catalogue({{"apple", "t_apple", {"red"}}, {"key", "t_key", {"gold"}, true, true}});
    // The log writes its texts in UTF-8.
    const std::string prefix = "[] Не найден объект c item = false и ";
    {
        lg::NecessaryObjectsTitles t;
        t.titles = {"t_apple", "t_key"};
        varnok_test::LogCapture log;
        EXPECT_FALSE(t.check(m));
        EXPECT_EQ(log.text(), prefix + "title = t_key\n");
        t.titles = {"t_apple"};
        EXPECT_TRUE(t.check(m));
    }
    {
        lg::NecessaryObjectsImages i;
        i.presentation_names = {"nothing.png"};
        varnok_test::LogCapture log;
        EXPECT_FALSE(i.check(m));
        EXPECT_EQ(log.text(), prefix + "presentation_name = nothing.png\n");
    }
    {
        lg::NecessaryObjectsPairs p;
        p.titles = {"t_none"};
        varnok_test::LogCapture log;
        EXPECT_FALSE(p.check(m));
        EXPECT_EQ(log.text(), prefix + "title = t_none\n");
    }
    {
        lg::NecessaryObjectsKeys k;
        k.groups = {{"g", {}, 1}};
        k.groups[0].keys.add("gold");  // only an item carries it
        varnok_test::LogCapture log;
        EXPECT_FALSE(k.check(m));
        // Only the start of the text is compared, since rfind(…, 0) == 0 tests for a prefix; the
        // KeysHolder dump that follows is left unchecked.
        EXPECT_EQ(log.text().rfind(prefix + "keys = \n[Logic.KeysHolder] Dumping keys...\n", 0), 0u) << log.text();
        // The holder is replaced by an empty one before adding "red", so gold does not stay in the
        // group.
        k.groups[0].keys = {};
        k.groups[0].keys.add("red");
        EXPECT_TRUE(k.check(m));
    }
    // The differences generator lists no wanted objects, so its check has nothing to look up and
    // passes.
    EXPECT_TRUE(lg::NecessaryObjectsDifferences().check(m));
}

// ---- Objects left out (their pictures are missing) -------------------------------

// Every generator over a catalogue that leaves the hat out (its picture is
// missing): across many seeds the hat is never placed at random and never a
// task, also where the level names it; a place that names it still gets it,
// never as a task (nor as a difference); the tasks are made up from the
// other objects. The level's check still finds the hat in the whole
// catalogue, so the level is not refused for it.
TEST(GenLeftOut, AnObjectLeftOutIsNeverChosenNorATask) {
    const auto whole = catalogue({{"apple", "t_apple", {"red"}}, {"hat", "t_hat", {"red"}}, {"hat2", "t_hat", {"red"}},
                                  {"ball", "t_ball", {"red"}}, {"cup", "t_cup", {"red"}}, {"cup2", "t_cup", {"red"}},
                                  {"vase", "t_vase", {"red"}}, {"pear", "t_pear", {"red"}}});
    // leave_out works on the copy: whole keeps an empty left-out list, and m.whole() gives the
    // full catalogue without exclusions.
    lg::ObjsDataManager m = whole;
    m.leave_out("hat");
    m.leave_out("hat2");
    ASSERT_TRUE(m.is_left_out("hat"));
    EXPECT_TRUE(whole.left_out().empty());
    EXPECT_TRUE(m.whole().left_out().empty());

    lg::NecessaryObjectsTitles titles;
    titles.titles = {"t_hat", "t_apple"};
    titles.num = 3;
    lg::NecessaryObjectsImages images(0);
    images.presentation_names = {"hat.png", "apple.png"};
    images.num = 3;
    lg::NecessaryObjectsPairs pairs(0);
    pairs.titles = {"t_hat"};
    pairs.num = 2;
    lg::NecessaryObjectsKeys keys;
    keys.groups = {{"g", {}, 3}};
    keys.groups[0].keys.add("red");
    keys.num = 3;
    lg::NecessaryObjectsDifferences differences;
    differences.num = 8;
    const std::vector<std::pair<const char*, const NecessaryObjects*>> generators = {
        {"titles", &titles}, {"images", &images}, {"pairs", &pairs}, {"keys", &keys}, {"differences", &differences}};

    for (const auto& [what, gen] : generators) {
        // The check runs against the whole catalogue, so a level that names the hat is not
        // refused.
        EXPECT_TRUE(gen->check(m.whole())) << what;
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(testing::Message() << what << " seed " << seed);
            tovre::srand(seed);
            // Ten free places, and one that names the hat.
            Places places;
            for (int i = 0; i < 10; ++i) places.push_back(place(i));
            places.push_back(place(10, "hat"));
            const auto r = gen->generate(m, places, 100.0f);
            ASSERT_TRUE(r.list);
            int hats = 0;
            for (const auto& p : r.placements) {
                if (p.obj_name == "hat2") ADD_FAILURE() << "hat2 placed";
                if (p.obj_name != "hat") continue;
                ++hats;
                EXPECT_EQ(place_index(p), 10) << "the hat stands only where the place names it";
            }
            // On its place (in both pictures of the differences mode: no difference).
            EXPECT_EQ(hats, gen == &differences ? 2 : 1);
            if (auto* t = dynamic_cast<lg::TasksListTitles*>(r.list.get())) {
                EXPECT_EQ(std::count(t->titles().begin(), t->titles().end(), "t_hat"), 0);
                // t_hat is skipped, so the three tasks are t_apple plus two extras drawn from the
                // remaining titles.
                EXPECT_EQ(t->titles().size(), 3u);
            } else if (auto* im = dynamic_cast<lg::TasksListImages*>(r.list.get())) {
                for (const auto& task : im->images()) EXPECT_NE(task.name, "hat.png");
                EXPECT_EQ(im->images().size(), 3u);
            } else if (auto* pr = dynamic_cast<lg::TasksListPairs*>(r.list.get())) {
                EXPECT_EQ(std::count(pr->titles().begin(), pr->titles().end(), "t_hat"), 0);
                EXPECT_EQ(pr->titles().size(), 2u);
            } else if (auto* g = dynamic_cast<lg::TasksListGroups*>(r.list.get())) {
                EXPECT_EQ(g->task_count(), 1);
                ASSERT_TRUE(g->group(0));
                EXPECT_EQ(g->group(0)->count, 3);
            }
        }
    }
}

// Leaving nothing out changes nothing: the same seed gives the same objects
// on the same places and the same tasks, draw for draw.
TEST(GenLeftOut, NothingLeftOutGivesTheSameLevel) {
    const auto whole = catalogue({{"apple", "t_apple"}, {"hat", "t_hat"}, {"ball", "t_ball"}, {"cup", "t_cup"},
                                  {"vase", "t_vase"}, {"pear", "t_pear"}});
    lg::ObjsDataManager none = whole;
    // The name is in no catalogue, so nothing is actually excluded.
    none.leave_out("not in the catalogue");
    lg::NecessaryObjectsTitles gen;
    gen.titles = {"t_hat"};
    gen.num = 3;
    Places places;
    for (int i = 0; i < 8; ++i) places.push_back(place(i));
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        tovre::srand(seed);
        CountingRandom plain_draws(seed);
        const auto plain = gen.generate(whole, places, 60.0f);
        const int plain_count = plain_draws.draws;
        // The second counter is installed over the first, so only it counts the second run's
        // draws. The two are destroyed in reverse order, which restores the generators properly.
        CountingRandom same_draws(seed);
        const auto same = gen.generate(none, places, 60.0f);
        EXPECT_EQ(same_draws.draws, plain_count) << seed;
        ASSERT_EQ(plain.placements.size(), same.placements.size()) << seed;
        for (std::size_t i = 0; i < plain.placements.size(); ++i) {
            EXPECT_EQ(plain.placements[i].obj_name, same.placements[i].obj_name) << seed;
            EXPECT_EQ(place_index(plain.placements[i]), place_index(same.placements[i])) << seed;
        }
        EXPECT_EQ(dynamic_cast<lg::TasksListTitles&>(*plain.list).titles(),
                  dynamic_cast<lg::TasksListTitles&>(*same.list).titles());
    }
}

// ---- Streams ----------------------------------------------------------------------

TEST(GenStreams, EveryGeneratorRoundTrips) {
    auto titles = boost::shared_ptr<lg::NecessaryObjectsTitles>(new lg::NecessaryObjectsTitles);
    titles->num = 3;
    titles->output_group = 2;
    titles->titles = {"a", "b"};
    // Writes the generator to a stream and reads it back into a new object, whose fields must all
    // match.
    auto back_t = logic_test::round_trip(titles);
    ASSERT_TRUE(back_t);
    EXPECT_EQ(back_t->num, 3u);
    EXPECT_EQ(back_t->output_group, 2u);
    EXPECT_EQ(back_t->titles, titles->titles);

    auto images = boost::shared_ptr<lg::NecessaryObjectsImages>(new lg::NecessaryObjectsImages(2));
    images->presentation_names = {"x.png"};
    auto back_i = logic_test::round_trip(images);
    ASSERT_TRUE(back_i);
    EXPECT_EQ(back_i->image_type, 2);
    EXPECT_EQ(back_i->presentation_names, images->presentation_names);

    auto pairs = boost::shared_ptr<lg::NecessaryObjectsPairs>(new lg::NecessaryObjectsPairs(1));
    pairs->titles = {"p"};
    pairs->num = 7;
    auto back_p = logic_test::round_trip(pairs);
    ASSERT_TRUE(back_p);
    EXPECT_EQ(back_p->task_mode, 1);
    EXPECT_EQ(back_p->num, 7u);
    EXPECT_EQ(back_p->titles, pairs->titles);

    auto diffs = boost::shared_ptr<lg::NecessaryObjectsDifferences>(new lg::NecessaryObjectsDifferences);
    diffs->num = 4;
    diffs->output_group = 1;
    auto back_d = logic_test::round_trip(diffs);
    ASSERT_TRUE(back_d);
    EXPECT_EQ(back_d->num, 4u);
    EXPECT_EQ(back_d->output_group, 1u);

    auto keys = boost::shared_ptr<lg::NecessaryObjectsKeys>(new lg::NecessaryObjectsKeys);
    keys->groups = {{"g0", {}, 2}, {"g1", {}, 0}};
    keys->groups[0].keys.add("a");
    keys->groups[0].keys.add("b");
    auto back_k = logic_test::round_trip(keys);
    ASSERT_TRUE(back_k);
    EXPECT_EQ(back_k->groups, keys->groups);

    // Through the base pointer, the stored class comes back.
    lg::NecessaryObjectsPtr base = keys;
    // Read back through the base pointer, the object must come out as the derived keys class
    // again.
    auto back_base = logic_test::round_trip(base);
    EXPECT_TRUE(dynamic_cast<lg::NecessaryObjectsKeys*>(back_base.get()));
}

TEST(GenStreams, TitlesBodyLayout) {
    lg::NecessaryObjectsTitles t;
    t.num = 2;
    t.output_group = 1;
    t.titles = {"ab"};
    const std::string bytes = logic_test::stream_bytes([&](tovre::io::OStream& out) { t.write(out); });
    // The explicit length 20 is needed because the literal contains zero bytes, which would
    // otherwise end the string early; only the stream's last twenty bytes are compared.
    const std::string expected("\x00\x02\x00\x00\x00\x01\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00"
                               "ab",
                               20);
    EXPECT_EQ(bytes.substr(bytes.size() - 20), expected);
}

TEST(GenStreams, DamagedGroupCountFailsWithoutAllocating) {
    lg::NecessaryObjectsKeys k;
    k.groups = {{"g", {}, 1}};
    std::string bytes = logic_test::stream_bytes([&](tovre::io::OStream& out) { k.write(out); });
    // The group count follows the base (9 bytes) and a version byte: make it huge.
    const std::size_t count_at = logic_test::stream_bytes([](tovre::io::OStream&) {}).size() + 10;
    ASSERT_EQ(bytes[count_at], '\x01');
    // Setting this byte of the count makes it read as a huge number. Reading must then fail, by
    // flag or by exception, without trying to allocate that many groups.
    bytes[count_at + 3] = '\x7f';
    lg::NecessaryObjectsKeys back;
    back.groups = {{"old", {}, 1}};
    bool failed = false;
    try {
        logic_test::read_stream(bytes, [&](tovre::io::IStream& in) {
            back.read(in);
            failed = in.fail();
        });
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    // The failed read must also clear the "old" group rather than keep stale data.
    EXPECT_TRUE(back.groups.empty());
}

// A generated task list whose saved task sets name tasks it does not have is
// refused when it is read back, so a later refill never draws from an empty set.
TEST(GenStreams, GeneratedListWithInconsistentSetsIsRefused) {
    const auto m = catalogue({{"apple", "t_apple"}, {"pear", "t_pear"}});
    lg::NecessaryObjectsTitles gen;
    gen.num = 2;
    gen.output_group = 1;
    gen.titles = {"t_apple", "t_pear"};
    const auto r = gen.generate(m, {place(0), place(1)}, 0.0f);
    ASSERT_EQ(r.list->task_count(), 2);
    // The call is made for its side effect on the saved task sets, so the written list holds sets
    // that name its two titles.
    r.list->shown_tasks();
    std::string bytes = logic_test::stream_bytes([&](tovre::io::OStream& out) { r.list->write(out); });
    auto back = boost::shared_ptr<lg::TasksListTitles>(new lg::TasksListTitles);
    bool ok = false;
    logic_test::read_stream(bytes, [&](tovre::io::IStream& in) {
        back->read(in);
        ok = !in.fail();
    });
    ASSERT_TRUE(ok);
    // Now drop the titles: the same sets name tasks the list lacks.
    auto empty_titles = boost::shared_ptr<lg::TasksListTitles>(new lg::TasksListTitles);
    empty_titles->set_output_group(1);
    std::string shown = logic_test::stream_bytes([&](tovre::io::OStream& out) { r.list->write(out); });
    // The last copy of the written t_apple title marks where the title strings begin.
    const auto cut = shown.rfind(std::string("\x07\x00\x00\x00t_apple", 11));
    ASSERT_NE(cut, std::string::npos);
    // Title count 2 -> 0 and the two strings removed.
    std::string damaged = shown.substr(0, cut - 4) + std::string("\x00\x00\x00\x00", 4);
    bool failed = false;
    try {
        logic_test::read_stream(damaged, [&](tovre::io::IStream& in) {
            empty_titles->read(in);
            failed = in.fail();
        });
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
}

// The play parameters build the generator of the play mode and refuse the
// level when its check fails or a mode is unknown; the failure report names
// the function the error belongs to.
TEST(GenCheck, PlayParamsRefuseTheLevel) {
    const auto m = catalogue({{"apple", "t_apple"}});
    struct Case {
        const char* xml;
        const char* error;     // null: loads
        const char* function;  // named in the failure report
    };
    // The expected exception text is compared byte for byte with what(), in the encoding the
    // exception uses.
    const std::string refused = "\xce\xe1\xfa\xe5\xea\xf2\xfb \xe7\xe0\xe4\xe0\xed\xe8\xff - \xed\xe5 "
                                "\xea\xee\xf0\xf0\xe5\xea\xf2\xed\xfb";
    const std::vector<Case> cases = {
        {"<play_params play_mode=\"by_title\"><necessary_objects num=\"1\" obj0=\"t_apple\"/></play_params>", nullptr,
         nullptr},
        {"<play_params play_mode=\"by_title\"><necessary_objects num=\"1\" obj0=\"t_pear\"/></play_params>",
         refused.c_str(), "tovre::varnok::logic::PlayParams::load"},
        {"<play_params play_mode=\"By_title\"><necessary_objects num=\"1\"/></play_params>", "Wrong play_mode: By_title",
         "tovre::varnok::logic::`anonymous-namespace'::play_mode_from_str"},
        {"<play_params><necessary_objects num=\"1\"/></play_params>", "Wrong play_mode: ",
         "tovre::varnok::logic::`anonymous-namespace'::play_mode_from_str"},
        {"<play_params play_mode=\"by_image\" image_type=\"outline\"><necessary_objects num=\"1\"/></play_params>",
         "Wrong image_type: outline", "tovre::varnok::logic::`anonymous-namespace'::image_type_from_str"},
        {"<play_params play_mode=\"search_pairs\" task_mode=\"Titles\"><necessary_objects num=\"1\"/></play_params>",
         "Wrong task_mode: Titles",
         "tovre::varnok::logic::`anonymous-namespace'::search_pairs_task_mode_from_str"},
    };
    varnok_test::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.path("play_params_" + std::to_string(n++) + ".xml");
        // The temporary stream is flushed and closed at the end of this statement, before the
        // document loads the file.
        std::ofstream(path) << "<root><level>" << c.xml << "</level></root>";
        tovre::larkui::XmlAttributeDocument doc;
        ASSERT_TRUE(doc.load(path));
        lg::PlayParams params;
        LogCapture log;
        varnok_test::LogCapture report;
        if (!c.error) {
            EXPECT_NO_THROW(params.load(m, doc, "level/play_params")) << c.xml;
            EXPECT_TRUE(dynamic_cast<lg::NecessaryObjectsTitles*>(params.necessary_objects().get()));
            continue;
        }
        try {
            params.load(m, doc, "level/play_params");
            ADD_FAILURE() << "loaded: " << c.xml;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        // The report must name the function that raised the error, set off by " : " on both sides
        // and followed by a line break.
        EXPECT_NE(report.text().find(std::string(" : ") + c.function + " : \n"), std::string::npos)
            << c.xml << "\n" << report.text();
    }
}

}  // namespace
