/*
 * Keeps groups of named text properties in a PropertyManager, keyed by path, with GroupBinding
 * objects as the way code reads values and registers updaters. A change through
 * Property::set_value runs the updaters of the property's group and, through parents_, of each
 * group linking it, then marks the manager dirty and tells listeners. Groups link to other groups
 * to offer their properties in lookups; link and unlink keep linked_, linked_by_name_ and the
 * target's parents_ in step. The manager writes and reads its groups as an object stream, and
 * detaches any group it replaces or drops, cutting its links and manager pointers.
 */
#include "tovre/properties/property_manager.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tovre/io/stream.h"
#include "tovre/io/stream_file.h"

namespace tovre::properties {

PropertyManagerListener::~PropertyManagerListener() = default;
PropertyValueUpdaterBase::~PropertyValueUpdaterBase() = default;

// ---------------------------------------------------------------- Property

Property::Property(PropertyManager* manager, std::string name, std::string value)
    : manager_(manager), name_(std::move(name)), value_(std::move(value)) {}

// Equal text returns first, so updaters and listeners hear only real changes and dirty stays as it
// was. The old text goes to propagate, which unlinks the group a link property named before.
void Property::set_value(const std::string& text) {
  if (text == value_) return;
  std::string old = value_;
  value_ = text;
  if (group_ != nullptr) {
    // seen keeps propagation from reaching a group twice when links form a cycle or a diamond.
    std::set<Properties*> seen;
    group_->propagate(*this, old, seen);
  }
  if (manager_ != nullptr) {
    manager_->set_dirty(true);
    manager_->notify_changed(*this);
  }
}

// ---------------------------------------------------------------- Properties

Properties::Properties(PropertyManager* manager, std::string path) : manager_(manager), name_(std::move(path)) {}

// Unlinking first removes this group from its parents' link lists and from its targets' parents_;
// properties that may outlive it through shared pointers lose their group and manager pointers.
Properties::~Properties() {
  unlink_all();
  for (auto& p : in_order_) {
    if (p->group_ == this) {
      p->group_ = nullptr;
      p->manager_ = nullptr;
    }
  }
}

// A replaced name leaves the order list first, so the new property goes to the end and each name
// is saved once.
void Properties::add(const boost::shared_ptr<Property>& property) {
  if (!property) return;
  property->group_ = this;
  auto it = by_name_.find(property->name());
  if (it != by_name_.end()) in_order_.remove(it->second);
  by_name_[property->name()] = property;
  in_order_.push_back(property);
}

boost::shared_ptr<Property> Properties::find_property(const std::string& name) const {
  std::set<const Properties*> seen;
  return find_property_in(name, seen);
}

boost::shared_ptr<Property> Properties::find_property_in(const std::string& name,
                                                          std::set<const Properties*>& seen) const {
  if (!seen.insert(this).second) return {};  // linked groups may form a cycle
  auto it = by_name_.find(name);
  if (it != by_name_.end()) return it->second;
  // Linked groups are searched in link order, depth first; the first match wins.
  for (const Properties* g : linked_)
    if (auto p = g->find_property_in(name, seen)) return p;
  return {};
}

// Linking twice keeps one entry in linked_; the target records this group in parents_ so its
// changes propagate back here.
void Properties::link(Properties* group) {
  if (group == nullptr || group == this) return;
  if (std::find(linked_.begin(), linked_.end(), group) == linked_.end()) linked_.push_back(group);
  linked_by_name_[group->name_] = group;
  group->parents_.insert(this);
}

// Every name entry pointing at the group goes, not only the one under its current path.
void Properties::unlink(Properties* group) {
  if (group == nullptr) return;
  linked_.erase(std::remove(linked_.begin(), linked_.end(), group), linked_.end());
  for (auto it = linked_by_name_.begin(); it != linked_by_name_.end();) {
    if (it->second == group) it = linked_by_name_.erase(it);
    else ++it;
  }
  group->parents_.erase(this);
}

// Both are copied because unlink erases from parents_ and linked_ while they are walked.
void Properties::unlink_all() {
  std::set<Properties*> parents = parents_;
  for (Properties* p : parents) p->unlink(this);
  std::vector<Properties*> linked = linked_;
  for (Properties* g : linked) unlink(g);
}

// Order: this group's updaters for the property's name, then relinking for a link property, then
// the same for every group linking this one, all sharing one seen set.
void Properties::propagate(Property& property, const std::string& old_value, std::set<Properties*>& seen) {
  if (!seen.insert(this).second) return;
  // Updaters may change the bindings: call a copy.
  std::vector<boost::shared_ptr<PropertyValueUpdaterBase>> calls;
  auto it = updaters_.find(property.name());
  if (it != updaters_.end())
    for (auto& [binding, list] : it->second)
      for (auto& u : list) calls.push_back(u);
  for (auto& u : calls)
    if (u) u->update(property.value());

  // The group named by the old text is unlinked and the one named by the new text linked, found
  // among current links, else among the manager's groups. Each property of the new target is then
  // replayed with a fresh seen set, so updaters on the target and on groups linking it hear the
  // values now offered.
  if (property.is_link()) {
    auto old = linked_by_name_.find(old_value);
    if (old != linked_by_name_.end()) unlink(old->second);
    Properties* target = nullptr;
    auto found = linked_by_name_.find(property.value());
    if (found != linked_by_name_.end()) target = found->second;
    else if (manager_ != nullptr) target = manager_->find_group(property.value()).get();
    if (target != nullptr && target != this) {
      link(target);
      std::vector<boost::shared_ptr<Property>> props(target->in_order_.begin(), target->in_order_.end());
      for (auto& p : props) {
        std::set<Properties*> inner;
        target->propagate(*p, p->value(), inner);
      }
    }
  }

  std::vector<Properties*> parents(parents_.begin(), parents_.end());
  for (Properties* p : parents) p->propagate(property, old_value, seen);
}

// ---------------------------------------------------------------- PropertyManager

PropertyManager::PropertyManager() = default;

PropertyManager::~PropertyManager() {
  // Errors are swallowed because a throw from a destructor would end the program.
  try {
    if (dirty_ && !file_name_.empty()) save(file_name_);
  } catch (...) {
    // A failed save at the end keeps the previous file; nothing more to do.
  }
  dirty_ = false;
  std::set<GroupBinding*> holders = holders_;
  // Each still registered binding loses manager and group and is marked detached, so its own
  // destructor later does not call into this manager.
  for (GroupBinding* b : holders) {
    b->manager_ = nullptr;
    b->attached_ = false;
    b->group_.reset();
  }
  holders_.clear();
  listeners_.clear();
  clear_groups();
}

// Swapped out first so groups_ is already empty while each group is detached; groups held
// elsewhere survive, cut loose from links and the manager.
void PropertyManager::clear_groups() {
  std::map<std::string, boost::shared_ptr<Properties>> groups;
  groups.swap(groups_);
  for (auto& [path, g] : groups) detach_group(*g);
}

void PropertyManager::detach_group(Properties& group) {
  group.unlink_all();
  group.manager_ = nullptr;
  for (auto& p : group.in_order_) p->manager_ = nullptr;
}

// Groups are cleared before reading, so a file that fails to open leaves the manager empty with
// the new file name while the error goes to the caller.
void PropertyManager::load_file(const std::string& name) {
  file_name_ = name;
  clear_groups();
  load(file_name_);
}

void PropertyManager::flush() {
  if (dirty_ && !file_name_.empty()) {
    // Cleared first so only this save's result decides dirty; an open failure throws out of flush
    // with dirty still set.
    save_failed_ = false;
    save(file_name_);
    // A save that did not reach the file keeps the changes to be saved.
    if (!save_failed_) dirty_ = false;
  }
}

boost::shared_ptr<Properties> PropertyManager::find_group(const std::string& path) const {
  auto it = groups_.find(path);
  return it == groups_.end() ? boost::shared_ptr<Properties>() : it->second;
}

// A group already at the path is replaced by a new empty one, not reused.
boost::shared_ptr<Properties> PropertyManager::create_group(const std::string& path) {
  auto it = groups_.find(path);
  if (it != groups_.end()) {
    // The replaced group stays alive for the bindings that hold it, but
    // leaves the manager's links.
    detach_group(*it->second);
  }
  auto group = boost::shared_ptr<Properties>(new Properties(this, path));
  groups_[path] = group;
  dirty_ = true;
  // Listeners are told through a copy, so one may add or remove listeners while being told.
  std::set<PropertyManagerListener*> listeners = listeners_;
  for (auto* l : listeners) l->group_created(*group);
  return group;
}

// Bindings with updaters on this group that still hold it lose it, so their value calls return
// defaults.
void PropertyManager::remove_group(const std::string& path) {
  auto it = groups_.find(path);
  if (it == groups_.end()) return;
  // This copy keeps the group alive past the erase from groups_.
  boost::shared_ptr<Properties> group = it->second;
  for (auto& [name, by_binding] : group->updaters_)
    for (auto& [binding, list] : by_binding)
      if (holders_.count(binding) && binding->group_ == group) binding->group_.reset();
  group->updaters_.clear();
  // Any other binding still holding the group keeps an orphan that the
  // manager no longer offers; it is cut loose from the links as well.
  detach_group(*group);
  groups_.erase(it);
  dirty_ = true;
}

void PropertyManager::add_holder(GroupBinding* binding) {
  holders_.insert(binding);
  std::set<PropertyManagerListener*> listeners = listeners_;
  for (auto* l : listeners) l->holder_added(*binding);
}

void PropertyManager::remove_holder(GroupBinding* binding) {
  holders_.erase(binding);
  std::set<PropertyManagerListener*> listeners = listeners_;
  for (auto* l : listeners) l->holder_removed(*binding);
}

void PropertyManager::add_listener(PropertyManagerListener* listener) { listeners_.insert(listener); }
void PropertyManager::remove_listener(PropertyManagerListener* listener) { listeners_.erase(listener); }

void PropertyManager::notify_changed(Property& property) {
  std::set<PropertyManagerListener*> listeners = listeners_;
  for (auto* l : listeners) l->property_changed(property);
}

void PropertyManager::save(const std::string& file_name) {
  io::SaveStream out;
  out.open(file_name, 13);  // a failure to open leaves save (raised by the mask)
  try {
    // The leading int32 is written as 0 and read back unused by load.
    io::write(out, std::int32_t(0));
    // groups_ is a map, so groups are written in path order.
    io::write(out, static_cast<std::int32_t>(groups_.size()));
    for (const auto& [path, group] : groups_) {
      io::write(out, path);
      io::write(out, static_cast<std::int32_t>(group->in_order_.size()));
      for (const auto& p : group->in_order_) {
        io::write(out, p->name());
        io::write(out, p->value());
      }
    }
    // A failed commit sets save_failed_, so flush keeps the manager dirty.
    if (!out.commit()) save_failed_ = true;
  } catch (...) {
    out.discard();  // the previous file stays as it was
    save_failed_ = true;
  }
}

// Each group read replaces one of the same path, detaching the old; properties are added in file
// order, so a repeated name keeps its last value.
void PropertyManager::load(const std::string& file_name) {
  io::IFStream in(file_name, 8, 13);  // a failure to open leaves load (raised by the mask)
  try {
    std::int32_t unused = 0, groups = 0;
    io::read(in, unused);
    io::read_count(in, groups, 8);
    for (std::int32_t g = 0; g < groups; ++g) {
      std::string path;
      io::read(in, path);
      auto group = boost::shared_ptr<Properties>(new Properties(this, path));
      auto old = groups_.find(path);
      if (old != groups_.end()) detach_group(*old->second);
      groups_[path] = group;
      std::int32_t count = 0;
      io::read_count(in, count, 8);
      for (std::int32_t i = 0; i < count; ++i) {
        std::string name, value;
        io::read(in, name);
        io::read(in, value);
        group->add(boost::shared_ptr<Property>(new Property(this, name, value)));
      }
    }
  } catch (...) {
    clear_groups();  // a damaged file leaves no half-read groups; the file is kept
  }
}

// ---------------------------------------------------------------- GroupBinding

GroupBinding::GroupBinding(PropertyManager& manager, const std::string& path, GroupBinding* delegate)
    : manager_(&manager), delegate_(delegate) {
  // Creating the group makes the manager dirty and tells listeners group_created.
  group_ = manager.find_group(path);
  if (!group_) group_ = manager.create_group(path);
  attached_ = true;
  // Registering lets the manager cut this binding loose if the manager goes away first.
  manager.add_holder(this);
}

// attached_ is false after detach or after the manager's destructor, so neither deregisters twice.
GroupBinding::~GroupBinding() {
  if (attached_) detach();
}

// Lookup goes through linked groups too, so a property offered by a linked group is returned
// without a copy here.
boost::shared_ptr<Property> GroupBinding::find_or_create(const std::string& name, const std::string& default_value,
                                                         const boost::shared_ptr<PropertyValueUpdaterBase>& updater) {
  boost::shared_ptr<Property> property = group_->find_property(name);
  if (!property) {
    property.reset(new Property(manager_, name, default_value));
    group_->add(property);
  }
  // With a delegate the name is also created in the delegate's group, and the updater goes there
  // under the delegate's key so the delegate's detach drops it; when the delegate has no group the
  // updater is not kept.
  Properties* delegate_group = (delegate_ != nullptr) ? delegate_->group_.get() : nullptr;
  if (delegate_group != nullptr && !delegate_group->find_property(name))
    delegate_group->add(boost::shared_ptr<Property>(new Property(manager_, name, default_value)));
  if (updater) {
    if (delegate_ != nullptr) {
      if (delegate_group != nullptr) delegate_group->updaters_[name][delegate_].push_back(updater);
    } else {
      group_->updaters_[name][this].push_back(updater);
    }
  }
  return property;
}

std::string GroupBinding::value(const std::string& name, const std::string& default_value,
                                const boost::shared_ptr<PropertyValueUpdaterBase>& updater) {
  // A binding whose group was removed returns the default and creates nothing.
  if (!group_) return default_value;
  boost::shared_ptr<Property> property = find_or_create(name, default_value, updater);
  std::string text = property->value();
  // The updater hears the current text at once; later changes reach it through the group's updater
  // table.
  if (updater) updater->update(text);
  return text;
}

// A default of 0.5 becomes "0.5"; strtof gives 0 for text that does not start with a number.
float GroupBinding::value_float(const std::string& name, float default_value,
                                const boost::shared_ptr<PropertyValueUpdaterBase>& updater) {
  if (!group_) return default_value;
  std::ostringstream text;
  text << default_value;
  std::string v = value(name, text.str(), updater);
  return std::strtof(v.c_str(), nullptr);
}

// Only a binding without a delegate keys updaters by itself; name entries left empty are erased.
void GroupBinding::detach() {
  if (group_ && delegate_ == nullptr) {
    auto& updaters = group_->updaters_;
    for (auto it = updaters.begin(); it != updaters.end();) {
      it->second.erase(this);
      if (it->second.empty()) it = updaters.erase(it);
      else ++it;
    }
  }
  // Deregistering tells listeners holder_removed.
  if (manager_ != nullptr && attached_) manager_->remove_holder(this);
  attached_ = false;
}

}  // namespace tovre::properties
