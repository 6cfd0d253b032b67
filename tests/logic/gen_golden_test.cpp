// Golden generations: for each play mode a small fixture gives the
// catalogue, the places, the generator's level XML and the seed; the
// placements and the task list that come out must match the stored text.
// Set VARNOK_UPDATE_GOLDEN=1 to rewrite the expected files (then review
// the diff by hand).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "logic/generation/necessary_objects_differences.h"
#include "logic/generation/necessary_objects_keys.h"
#include "logic/generation/necessary_objects_titles.h"
#include "logic_test_support.h"
#include "tests/common/golden.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tovre/random.h"

namespace {

namespace lg = tovre::varnok::logic;
using tovre::larkui::XmlAttributeDocument;

// Splits on ';' and drops empty pieces, so "a;;b;" gives {"a", "b"} and a missing or empty
// attribute gives an empty list; the catalogue and the places read their key lists through it.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ';'))
        if (!item.empty()) out.push_back(item);
    return out;
}

// Both the fixture's XML and its .expected file resolve through this path, under the
// build-supplied fixtures directory.
std::string fixture_path(const std::string& name) { return std::string(VARNOK_FIXTURES_DIR) + "/logic/gen/" + name; }

// catalogue/obj<n>: @name @presentation @title @randomable @item @takeable @keys ("a;b")
void load_catalogue(const XmlAttributeDocument& doc, lg::ObjsDataManager& m) {
    // Objects are read from obj0 upward, and the first index with no @name ends the loop, so after
    // a gap (obj0, obj2) obj2 is never read.
    for (int n = 0; doc.has("catalogue/obj" + std::to_string(n) + "/@name"); ++n) {
        const std::string p = "catalogue/obj" + std::to_string(n) + "/@";
        // With no @presentation attribute, each object gets its own picture named after it, for
        // example "apple" gets "apple.png".
        const std::string pres = doc.get_string_or(p + "presentation", doc.get_string(p + "name") + ".png");
        // Several objects may share one presentation; only the first object that names it creates
        // it and sets its title, keys and takeable flag, and later objects' title, keys and
        // takeable attributes are not read.
        if (!m.has_presentation(pres)) {
            auto pd = logic_test::add_presentation(m, pres, doc.get_string(p + "title"), split(doc.get_string(p + "keys")));
            pd->takeable = doc.get_bool(p + "takeable", true);
        }
        // An object is not an item and is randomable unless the fixture says otherwise.
        logic_test::add_static(m, doc.get_string(p + "name"), pres, doc.get_bool(p + "item", false),
                               doc.get_bool(p + "randomable", true));
    }
}

// places/place<n>: @fixed @keys @angle @mirror_h @mirror_v; the place's x is 10 * n.
lg::NecessaryObjects::Places load_places(const XmlAttributeDocument& doc) {
    lg::NecessaryObjects::Places places;
    // A place is read only while @fixed is present, so every place of a fixture must carry that
    // attribute, even when no object is fixed on it.
    for (int n = 0; doc.has("places/place" + std::to_string(n) + "/@fixed"); ++n) {
        const std::string p = "places/place" + std::to_string(n) + "/@";
        // Each place's x is ten times its index, and describe() divides by ten to print the index
        // back.
        lg::Place place(logic_test::at(10.0f * n, 0.0f));
        place.fixed_obj_name = doc.get_string(p + "fixed");
        for (const auto& k : split(doc.get_string(p + "keys"))) place.keys.add(k);
        // Angle and mirrors go on the place's first presentation, where the image tasks take their
        // angle and mirrors from (see the GenImages test).
        auto& dp = place.presentations.front().drawing_params;
        dp.angle = doc.get_float(p + "angle", 0.0f);
        dp.reflection_hor = doc.get_bool(p + "mirror_h", false);
        dp.reflection_ver = doc.get_bool(p + "mirror_v", false);
        places.push_back(place);
    }
    return places;
}

// Builds the generator named by run/@mode; an unknown mode gives an empty pointer, which the
// test's ASSERT_TRUE(gen) then reports.
lg::NecessaryObjectsPtr make_generator(const XmlAttributeDocument& doc) {
    const std::string mode = doc.get_string("run/@mode");
    const std::string pp = "level/play_params";
    if (mode == "by_title") return lg::NecessaryObjectsPtr(new lg::NecessaryObjectsTitles);
    if (mode == "search_differences") return lg::NecessaryObjectsPtr(new lg::NecessaryObjectsDifferences);
    if (mode == "by_keys") return lg::NecessaryObjectsPtr(new lg::NecessaryObjectsKeys);
    if (mode == "by_image") {
        const std::string t = doc.get_string(pp + "/@image_type");
        // Only "icon" and "part" are matched; any other value, or no attribute, falls back to
        // contour.
        const int32_t type = t == "icon" ? lg::PresentationData::icon
                             : t == "part" ? lg::PresentationData::part
                                           : lg::PresentationData::contour;
        return lg::NecessaryObjectsPtr(new lg::NecessaryObjectsImages(type));
    }
    if (mode == "search_pairs")
        return lg::NecessaryObjectsPtr(new lg::NecessaryObjectsPairs(doc.get_string(pp + "/@task_mode") == "num" ? 1 : 0));
    return {};
}

// Prints one line per fact, in generation order, so the golden text also pins the order of
// placements. Then one branch per task-list class prints that list's own fields; a list of none of
// these classes yields only the output_group line.
std::string describe(const lg::GenerationResult& r) {
    std::ostringstream out;
    for (const auto& p : r.placements) {
        out << "placement " << p.obj_name << " place=" << static_cast<int>(p.presentation.position.x / 10.0f)
            << " window=" << p.presentation.window_index << "\n";
    }
    out << "output_group " << r.list->output_group() << "\n";
    if (auto* t = dynamic_cast<lg::TasksListTitles*>(r.list.get()))
        for (const auto& s : t->titles()) out << "title " << s << "\n";
    if (auto* t = dynamic_cast<lg::TasksListImages*>(r.list.get()))
        for (const auto& s : t->images())
            out << "image " << s.name << " angle=" << s.angle << " mirror_h=" << s.mirror_horizontal
                << " mirror_v=" << s.mirror_vertical << "\n";
    if (auto* t = dynamic_cast<lg::TasksListPairs*>(r.list.get())) {
        out << "task_mode " << t->task_mode() << " pairs_left " << t->pairs_left() << "\n";
        for (const auto& s : t->titles()) out << "pair " << s << "\n";
    }
    if (auto* t = dynamic_cast<lg::TasksListDifferences*>(r.list.get()))
        out << "differences " << t->differences_left() << "\n";
    if (auto* t = dynamic_cast<lg::TasksListGroups*>(r.list.get()))
        for (int32_t i = 0; const auto* g = t->group(i); ++i) out << "group " << g->title << " count=" << g->count << "\n";
    return out.str();
}

class GenGolden : public ::testing::TestWithParam<const char*> {};

// The steps run in the program's order: catalogue and places first, then the generator reads its
// parameters from the level, and check() must accept the catalogue before generate() is called.
TEST_P(GenGolden, MatchesStoredGeneration) {
    const std::string name = GetParam();
    XmlAttributeDocument doc;
    ASSERT_TRUE(doc.load(fixture_path(name + ".xml"))) << name;
    lg::ObjsDataManager manager;
    load_catalogue(doc, manager);
    const auto places = load_places(doc);
    const auto gen = make_generator(doc);
    ASSERT_TRUE(gen) << name;
    gen->load_xml(doc, "level/play_params/necessary_objects");
    ASSERT_TRUE(gen->check(manager)) << name;

    // Seeding again before each run makes both runs start from the same draw sequence; the seed is
    // 1 when the fixture gives none.
    tovre::srand(doc.get_uint("run/@seed", 1));
    const auto result = gen->generate(manager, places, doc.get_float("run/@percentage", 0.0f));
    ASSERT_TRUE(result.list);
    const std::string got = describe(result);

    // A fixed seed gives a fixed level.
    tovre::srand(doc.get_uint("run/@seed", 1));
    // The second run must print exactly the text of the first, which shows that generation depends
    // only on the seed and the inputs.
    EXPECT_EQ(describe(gen->generate(manager, places, doc.get_float("run/@percentage", 0.0f))), got);

    // No two placements share a place and a window.
    std::set<std::pair<int, int>> seen;
    // Raw x is used here rather than the index; both identify the place, since x is ten times the
    // index.
    for (const auto& p : result.placements)
        EXPECT_TRUE(seen.insert({static_cast<int>(p.presentation.position.x), p.presentation.window_index}).second)
            << name << ": " << p.obj_name;

    // Compares the first run's text with the stored .expected file for this fixture.
    varnok_test::expect_golden(fixture_path(name + ".expected"), got);
}

// The name lambda names each instance after its fixture, so a failure shows as, for example,
// "Modes/GenGolden.MatchesStoredGeneration/by_keys". Fixture names must therefore stay valid gtest
// name characters.
INSTANTIATE_TEST_SUITE_P(Modes, GenGolden,
                         ::testing::Values("by_title", "by_image_contour", "by_image_icon", "by_image_part",
                                           "by_keys", "search_pairs_titles", "search_pairs_num",
                                           "search_differences"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
