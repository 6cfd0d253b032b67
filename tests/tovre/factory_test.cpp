// The factory table: registration, the newest registration winning, the
// fallback spellings, and the writer's type names.
#include "tovre/factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace {

namespace io = tovre::io;

// Gadget gets no file-scope registration, so tests that need one register a Factory<Gadget> for
// the length of a block.
struct Gadget : io::Object {
    int kind = 1;
    void write(io::OStream&) const override {}
    void read(io::IStream&) override {}
};
struct Widget : io::Object {
    void write(io::OStream&) const override {}
    void read(io::IStream&) override {}
};
// Widget stays registered under this name for the whole test run.
TOVRE_REGISTER_FACTORY(Widget, "class tovre::test::factory::win::Widget");

// A Factory registers itself on construction and, when destroyed, puts back the registration it
// had replaced, so lookups follow the nesting of scopes.
TEST(Factory, NewestRegistrationWinsAndTheEarlierReturns) {
    const std::string name = "class tovre::test::factory::Gadget";
    EXPECT_EQ(tovre::find_factory(name), nullptr);
    {
        tovre::Factory<Gadget> first(name);
        EXPECT_EQ(tovre::find_factory(name), &first);
        EXPECT_EQ(first.previous(), nullptr);
        {
            tovre::Factory<Gadget> second(name);
            EXPECT_EQ(tovre::find_factory(name), &second);
            EXPECT_EQ(second.previous(), &first);
        }
        EXPECT_EQ(tovre::find_factory(name), &first);
    }
    EXPECT_EQ(tovre::find_factory(name), nullptr);
}

// Lookup also accepts longer spellings of some short namespace names: "windows" finds "win", and
// the fully spelt graphics path finds "g::math::sg::d3d". A near miss such as "widows" finds
// nothing.
TEST(Factory, OldSpellingsFindTheShortNames) {
    auto* widget = tovre::find_factory("class tovre::test::factory::win::Widget");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(tovre::find_factory("class tovre::test::factory::windows::Widget"), widget);
    EXPECT_EQ(tovre::find_factory("class tovre::test::factory::widows::Widget"), nullptr);

    tovre::Factory<Gadget> g("class g::math::sg::d3d::Gadget");
    EXPECT_EQ(tovre::find_factory("class graphics::mathematics::scene_graph::direct3d::Gadget"), &g);
}

TEST(Factory, CreatesObjectsAndKnowsTheirStoredName) {
    auto* f = tovre::find_factory("class tovre::test::factory::win::Widget");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->creates_objects());
    EXPECT_EQ(f->object_size(), sizeof(Widget));
    // create() returns untyped memory of object_size() bytes, which is cast to io::Object here.
    std::unique_ptr<io::Object> o(static_cast<io::Object*>(f->create()));
    EXPECT_NE(dynamic_cast<Widget*>(o.get()), nullptr);
    // registered_type_name maps a dynamic type back to its stored name and gives null for a type
    // with no factory.
    const std::string* name = tovre::registered_type_name(typeid(*o));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, "class tovre::test::factory::win::Widget");
    EXPECT_EQ(tovre::registered_type_name(typeid(Gadget)), nullptr);
}

TEST(Factory, UnregisteredClassCannotBeWritten) {
    io::MemBuf buf;
    io::OStream out(&buf);
    out.write_header();
    Gadget g;
    // Writing an object whose type has no registered name throws io::Failure.
    EXPECT_THROW(io::write_object(out, &g), tovre::io::Failure);
    out.set_mask(0);
}

TEST(Factory, EmptyNameIsNeverWritten) {
    io::MemBuf buf;
    io::OStream out(&buf);
    out.write_header();
    Widget w;
    // Even a registered object is refused when the name passed is empty.
    EXPECT_THROW(out.write_object(&w, ""), tovre::Exception);
}

TEST(Factory, FactoryExcMessage) {
    try {
        // The message wraps the name as "Factory<name> not found", and the code is 0.
        tovre::throw_factory_exception("abc");
        FAIL();
    } catch (const tovre::FactoryExc& e) {
        EXPECT_STREQ(e.what(), "Factory<abc> not found");
        EXPECT_EQ(e.code(), 0);
    }
}

}  // namespace
