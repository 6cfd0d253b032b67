/*
 * Exercises the property manager. A binding asks a group, named by path, for a value with a
 * default. The first request creates the group and property, marks the manager dirty, and notifies
 * listeners. An updater attached through a binding hears the current value at once and then every
 * change, until the binding detaches. Later tests cover group removal, a binding delegating to
 * another group, link properties that pull in another group's properties, and binary save and
 * load. The save tests check ordering and byte-exact round trips, damaged and missing files, and
 * failed saves or flushes that keep the previous file and the dirty flag.
 */
#include "tovre/properties/property_manager.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"
#include "tovre/exception.h"

namespace {

using namespace tovre::properties;

// Turns each listener callback into a line of text, in call order, so the sequence can be compared
// whole.
struct Recorder : PropertyManagerListener {
  std::vector<std::string> events;
  void group_created(Properties& g) override { events.push_back("group " + g.name()); }
  void property_changed(Property& p) override { events.push_back("changed " + p.name() + "=" + p.value()); }
  void holder_added(GroupBinding&) override { events.push_back("added"); }
  void holder_removed(GroupBinding&) override { events.push_back("removed"); }
};

// The updater captures seen by reference, so the vector must outlive every updater made here.
boost::shared_ptr<PropertyValueUpdaterBase> recorder(std::vector<std::string>& seen) {
  return boost::make_shared<FunctionValueUpdater>([&seen](const std::string& v) { seen.push_back(v); });
}

TEST(Properties, BindingsCreateDefaultsAndHearChanges) {
  PropertyManager manager;
  Recorder listener;
  manager.add_listener(&listener);
  GroupBinding first(manager, "menu/main");
  GroupBinding second(manager, "menu/main");
  std::vector<std::string> heard;
  // The updater is called at once with the value it was bound with, so heard already holds "10".
  EXPECT_EQ(first.value("x", "10", recorder(heard)), "10");
  // The property already exists, so the second binding's default "99" is ignored.
  EXPECT_EQ(second.value("x", "99"), "10");  // the first default wins
  EXPECT_EQ(heard, (std::vector<std::string>{"10"}));
  // A float default is stored as its shortest text, so 0.032f becomes "0.032" and 5.0f becomes
  // "5".
  EXPECT_FLOAT_EQ(first.value_float("dt", 0.032f), 0.032f);
  EXPECT_EQ(manager.find_group("menu/main")->find_property("dt")->value(), "0.032");
  EXPECT_EQ(first.value_float("five", 5.0f), 5.0f);
  EXPECT_EQ(manager.find_group("menu/main")->find_property("five")->value(), "5");

  // The dirty flag and the recorded events are cleared, so that what follows shows only the effect
  // of the changes.
  manager.set_dirty(false);
  listener.events.clear();
  auto x = manager.find_group("menu/main")->find_property("x");
  x->set_value("10");  // the same text: nothing happens
  EXPECT_FALSE(manager.dirty());
  EXPECT_TRUE(listener.events.empty());
  x->set_value("12");
  EXPECT_TRUE(manager.dirty());
  EXPECT_EQ(heard, (std::vector<std::string>{"10", "12"}));
  EXPECT_EQ(listener.events, (std::vector<std::string>{"changed x=12"}));

  // Detaching stops the updater and raises a "removed" event. Listeners still hear later changes.
  first.detach();
  x->set_value("13");
  EXPECT_EQ(heard.size(), 2u);  // detached: no more updates
  EXPECT_EQ(listener.events, (std::vector<std::string>{"changed x=12", "removed", "changed x=13"}));
  manager.remove_listener(&listener);
}

// The manager has no file name yet, so flush writes nothing and the manager stays dirty.
TEST(Properties, FlushNeedsAFileName) {
  PropertyManager manager;
  GroupBinding b(manager, "g");
  b.value("a", "1");
  EXPECT_TRUE(manager.dirty());  // creating the group
  manager.flush();
  EXPECT_TRUE(manager.dirty());
}

// Once its group is removed, the binding has no group and returns the caller's default. The
// updater heard only the values set before the removal.
TEST(Properties, RemovedGroupLeavesBindingsWithDefaults) {
  PropertyManager manager;
  GroupBinding b(manager, "g");
  std::vector<std::string> heard;
  b.value("a", "1", recorder(heard));
  manager.find_group("g")->find_property("a")->set_value("2");
  manager.remove_group("g");
  EXPECT_FALSE(manager.find_group("g"));
  EXPECT_FALSE(b.group());
  EXPECT_EQ(b.value("a", "default"), "default");
  EXPECT_EQ(heard, (std::vector<std::string>{"1", "2"}));
  b.detach();
}

TEST(Properties, DelegateKeepsTheUpdaters) {
  PropertyManager manager;
  GroupBinding common(manager, "common");
  // The local binding is passed the common binding, so the property is created in "common".
  // Changes made there still reach the updater given through the local binding.
  GroupBinding local(manager, "screen", &common);
  std::vector<std::string> heard;
  EXPECT_EQ(local.value("w", "5", recorder(heard)), "5");
  ASSERT_TRUE(manager.find_group("common")->find_property("w"));
  manager.find_group("common")->find_property("w")->set_value("6");
  EXPECT_EQ(heard, (std::vector<std::string>{"5", "6"}));
}

// The link property's value names another group. While the link holds, a change to base's color
// reaches the updater on user's color. A value naming no existing group drops the link, so "green"
// is never heard.
TEST(Properties, LinkedGroupsOfferTheirProperties) {
  PropertyManager manager;
  GroupBinding base(manager, "base");
  base.value("color", "red");
  GroupBinding user(manager, "user");
  std::vector<std::string> heard;
  user.value("color", "", recorder(heard));  // a local property, heard below through the link too
  // The property is made with the manager, the name "parent" and an empty value, then marked as a
  // link before its group takes it.
  auto link = boost::make_shared<Property>(&manager, "parent", "");
  link->set_link(true);
  manager.find_group("user")->add(link);
  link->set_value("base");
  manager.find_group("base")->find_property("color")->set_value("blue");
  EXPECT_EQ(heard.back(), "blue");
  link->set_value("base2");  // unlinks
  manager.find_group("base")->find_property("color")->set_value("green");
  EXPECT_EQ(heard.back(), "blue");
}

// Groups are written sorted by path, so "a/group" comes before "z/group" although z was created
// first. Properties keep their creation order, and bytes such as quotes and <&> survive unchanged.
// A loaded manager is not dirty, and saving it again gives identical bytes.
TEST(Properties, SaveAndLoadKeepOrderAndBytes) {
  varnok_test::TempDir dir;
  {
    PropertyManager manager;
    GroupBinding z(manager, "z/group");
    z.value("second", "b");
    z.value("first", "a \"quoted\" <&>");
    GroupBinding a(manager, "a/group");
    a.value("only", "1");
    manager.save(dir.path("props.bin"));
  }
  std::string bytes = dir.read("props.bin");
  ASSERT_FALSE(bytes.empty());
  EXPECT_LT(bytes.find("a/group"), bytes.find("z/group"));  // groups by path
  EXPECT_LT(bytes.find("second"), bytes.find("first"));     // properties by creation

  PropertyManager loaded;
  loaded.load_file(dir.path("props.bin"));
  EXPECT_FALSE(loaded.dirty());
  ASSERT_EQ(loaded.groups().size(), 2u);
  EXPECT_EQ(loaded.find_group("z/group")->find_property("first")->value(), "a \"quoted\" <&>");
  loaded.save(dir.path("again.bin"));
  EXPECT_EQ(dir.read("again.bin"), bytes);

  // A damaged file leaves no groups and is kept as it is.
  dir.write("cut.bin", bytes.substr(0, bytes.size() - 3));
  PropertyManager damaged;
  // A file cut 3 bytes short loads no groups, and the file is not rewritten.
  damaged.load_file(dir.path("cut.bin"));
  EXPECT_TRUE(damaged.groups().empty());
  EXPECT_EQ(dir.read("cut.bin"), bytes.substr(0, bytes.size() - 3));
  // A missing file raises the open failure.
  PropertyManager missing;
  // A missing file throws instead of loading nothing.
  EXPECT_THROW(missing.load_file(dir.path("none.bin")), std::exception);
}

TEST(Properties, FailedSaveKeepsThePreviousFile) {
  varnok_test::TempDir dir;
  dir.write("file_not_folder", "x");
  PropertyManager manager;
  GroupBinding g(manager, "g");
  g.value("a", "1");
  // A folder path that runs through a plain file cannot be written, so the save throws.
  EXPECT_THROW(manager.save(dir.path("file_not_folder/p.bin")), std::exception);
  // A target that cannot be replaced (a folder) loses nothing.
  dir.write("blocked.bin/keep", "k");
  // When the target is a folder, the save does not throw and leaves the folder's contents in
  // place.
  manager.save(dir.path("blocked.bin"));
  EXPECT_EQ(dir.read("blocked.bin/keep"), "k");
  // A saved file whose name is as long as a name can be: its temporary file
  // (a longer name beside it) cannot be made, so the next save fails. The
  // previous bytes must still be there, and no temporary file.
  manager.save(dir.path("p.bin"));
  const std::string before = dir.read("p.bin");
  ASSERT_FALSE(before.empty());
  // The name is 251+4 = 255 characters. Any longer temporary name next to it cannot be created.
  const std::string longest = std::string(251, 'p') + ".bin";
  dir.write(longest, before);
  g.value("b", "2");
  EXPECT_THROW(manager.save(dir.path(longest)), std::exception);
  EXPECT_EQ(dir.read(longest), before);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  // Four entries remain, so the failed save left no temporary file behind.
  EXPECT_EQ(names.size(), 4u) << "file_not_folder, blocked.bin, p.bin and the long name only";
}

TEST(Properties, FlushThatFailsStaysDirty) {
  varnok_test::TempDir dir;
  {
    PropertyManager first;
    GroupBinding g(first, "g");
    g.value("a", "1");
    first.save(dir.path("p.bin"));
  }
  PropertyManager manager;
  manager.load_file(dir.path("p.bin"));
  manager.find_group("g")->find_property("a")->set_value("2");
  // The file cannot be replaced for now: the change must wait for the next flush.
  std::filesystem::remove(dir.path("p.bin"));
  // A folder now stands where the loaded file was, so the flush cannot replace it and the change
  // stays pending.
  dir.write("p.bin/keep", "k");
  manager.flush();
  EXPECT_TRUE(manager.dirty());
  std::filesystem::remove_all(dir.path("p.bin"));
  // With the folder gone, the flush writes the loaded file's path and clears the dirty flag.
  manager.flush();
  EXPECT_FALSE(manager.dirty());
  PropertyManager back;
  back.load_file(dir.path("p.bin"));
  EXPECT_EQ(back.find_group("g")->find_property("a")->value(), "2");
}

TEST(Properties, DestructorSavesWhenDirty) {
  varnok_test::TempDir dir;
  {
    PropertyManager first;
    GroupBinding g(first, "g");
    g.value("a", "1");
    first.save(dir.path("p.bin"));
  }
  {
    // The loaded manager is dirty when it is destroyed, so its destructor saves to the file it
    // loaded, and the value read back is "2".
    PropertyManager manager;
    manager.load_file(dir.path("p.bin"));
    GroupBinding g(manager, "g");
    manager.find_group("g")->find_property("a")->set_value("2");
    g.detach();
  }
  PropertyManager back;
  back.load_file(dir.path("p.bin"));
  EXPECT_EQ(back.find_group("g")->find_property("a")->value(), "2");
}

}  // namespace
