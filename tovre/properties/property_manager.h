// The properties manager: named groups of named text values (properties),
// a dirty flag for saving, listeners told about new groups, changed values
// and bindings, and bindings through which code reads a value (creating it
// with a default when missing) and hears of its later changes.
//
//   tovre::properties::GroupBinding layout(manager, "menu/main");
//   std::string x = layout.value("x", "10", updater);   // updater hears later changes
//
// The manager's own load and save keep the groups in an object stream; the
// UI layer's manager overrides both with its XML form. A save goes through a
// temporary file and a rename: a failed save leaves the previous file as it
// was. Used by one thread; nothing is locked.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tovre::properties {

class PropertyManager;
class Properties;
class Property;
class GroupBinding;

class PropertyManagerListener {
 public:
  virtual ~PropertyManagerListener();
  virtual void group_created(Properties& group) = 0;
  virtual void property_changed(Property& property) = 0;
  virtual void holder_added(GroupBinding& binding) = 0;
  virtual void holder_removed(GroupBinding& binding) = 0;
};

// Receives a property's text whenever it is asked for or changes.
class PropertyValueUpdaterBase {
 public:
  virtual ~PropertyValueUpdaterBase();
  virtual void update(const std::string& value) = 0;
};

// An updater that calls a function with the text.
class FunctionValueUpdater : public PropertyValueUpdaterBase {
 public:
  explicit FunctionValueUpdater(boost::function<void(const std::string&)> f) : f_(std::move(f)) {}
  void update(const std::string& value) override {
    if (f_) f_(value);
  }

 private:
  boost::function<void(const std::string&)> f_;
};

class Property {
 public:
  Property(PropertyManager* manager, std::string name, std::string value);

  const std::string& name() const { return name_; }
  const std::string& value() const { return value_; }
  // The group holding the property (null once the group is gone).
  Properties* group() const { return group_; }
  // A link property's value names a group whose properties this group
  // then also offers (no code of the program sets the flag).
  bool is_link() const { return link_; }
  void set_link(bool link) { link_ = link; }

  // A new text: the group's updaters (and those of the groups linking it)
  // hear of it, the manager becomes dirty and its listeners are told. The
  // same text again does nothing.
  void set_value(const std::string& text);

 private:
  friend class Properties;
  friend class PropertyManager;
  PropertyManager* manager_;
  std::string name_;
  std::string value_;
  Properties* group_ = nullptr;
  bool link_ = false;
};

class Properties {
 public:
  Properties(PropertyManager* manager, std::string path);
  ~Properties();
  Properties(const Properties&) = delete;
  Properties& operator=(const Properties&) = delete;

  const std::string& name() const { return name_; }
  // Adds (or replaces by name) a property; the order of adding is the
  // order of saving.
  void add(const boost::shared_ptr<Property>& property);
  // This group's property, else one of a linked group (depth first).
  boost::shared_ptr<Property> find_property(const std::string& name) const;
  const std::list<boost::shared_ptr<Property>>& properties() const { return in_order_; }

 private:
  friend class Property;
  friend class PropertyManager;
  friend class GroupBinding;
  using UpdaterList = std::list<boost::shared_ptr<PropertyValueUpdaterBase>>;

  boost::shared_ptr<Property> find_property_in(const std::string& name, std::set<const Properties*>& seen) const;
  void propagate(Property& property, const std::string& old_value, std::set<Properties*>& seen);
  void link(Properties* group);
  void unlink(Properties* group);
  void unlink_all();

  PropertyManager* manager_;
  std::string name_;
  std::map<std::string, boost::shared_ptr<Property>> by_name_;
  std::list<boost::shared_ptr<Property>> in_order_;
  std::vector<Properties*> linked_;  // in link order
  std::map<std::string, Properties*> linked_by_name_;
  std::set<Properties*> parents_;
  std::map<std::string, std::map<GroupBinding*, UpdaterList>> updaters_;
};

class PropertyManager {
 public:
  PropertyManager();
  // Saves when dirty (as flush, failures swallowed), then lets go of every
  // binding still attached.
  virtual ~PropertyManager();
  PropertyManager(const PropertyManager&) = delete;
  PropertyManager& operator=(const PropertyManager&) = delete;

  // file name := name; all groups cleared; load(name).
  void load_file(const std::string& name);
  // When dirty and a file name is set: save(file name), then not dirty.
  void flush();

  boost::shared_ptr<Properties> find_group(const std::string& path) const;
  // A new empty group (replacing one of the same path); dirty; listeners told.
  boost::shared_ptr<Properties> create_group(const std::string& path);
  // Removes a group: bindings with updaters on it lose it, links to and from
  // it are undone; dirty. Listeners are not told.
  void remove_group(const std::string& path);

  void add_holder(GroupBinding* binding);
  void remove_holder(GroupBinding* binding);
  void add_listener(PropertyManagerListener* listener);
  void remove_listener(PropertyManagerListener* listener);
  void notify_changed(Property& property);

  // The object-stream form: int32 0, int32 group count, then per group
  // (in path order) its name, int32 property count and per property (in
  // order of creation) name and value. Opening failures raise
  // tovre::io::Failure; a damaged file leaves the manager without groups
  // (the file itself is kept); a failed save leaves the previous file.
  virtual void load(const std::string& file_name);
  virtual void save(const std::string& file_name);

  bool dirty() const { return dirty_; }
  void set_dirty(bool dirty) { dirty_ = dirty; }
  const std::string& file_name() const { return file_name_; }
  const std::map<std::string, boost::shared_ptr<Properties>>& groups() const { return groups_; }
  void clear_groups();

 private:
  friend class GroupBinding;
  void detach_group(Properties& group);

  std::map<std::string, boost::shared_ptr<Properties>> groups_;
  bool dirty_ = false;
  bool save_failed_ = false;  // set by a save that left the file as it was
  std::string file_name_;
  std::set<PropertyManagerListener*> listeners_;
  std::set<GroupBinding*> holders_;
};

// A user's view of one group. Detach before the binding's owner goes away;
// the destructor detaches when that was not done.
class GroupBinding {
 public:
  // Binds the group at the path (created when missing) and registers as a
  // holder. A delegate makes properties also in its group and keeps the
  // updaters there.
  GroupBinding(PropertyManager& manager, const std::string& path, GroupBinding* delegate = nullptr);
  ~GroupBinding();
  GroupBinding(const GroupBinding&) = delete;
  GroupBinding& operator=(const GroupBinding&) = delete;

  // The property's text, created with the default when missing; an updater
  // gets the text at once and every later change.
  std::string value(const std::string& name, const std::string& default_value,
                    const boost::shared_ptr<PropertyValueUpdaterBase>& updater = {});
  // The same for a number (the default written as a stream writes a float:
  // 5 as "5", 0.032 as "0.032").
  float value_float(const std::string& name, float default_value,
                    const boost::shared_ptr<PropertyValueUpdaterBase>& updater = {});

  // Drops this binding's updaters and deregisters it.
  void detach();

  const boost::shared_ptr<Properties>& group() const { return group_; }
  PropertyManager* manager() const { return manager_; }
  GroupBinding* delegate() const { return delegate_; }

 private:
  friend class PropertyManager;
  boost::shared_ptr<Property> find_or_create(const std::string& name, const std::string& default_value,
                                             const boost::shared_ptr<PropertyValueUpdaterBase>& updater);

  PropertyManager* manager_;
  boost::shared_ptr<Properties> group_;
  GroupBinding* delegate_ = nullptr;
  bool attached_ = false;
};

}  // namespace tovre::properties
