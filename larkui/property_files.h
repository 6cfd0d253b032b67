// Live properties of the user interface: every layout value read from a skin
// is also a named text in a property group whose path is the skin node path
// ("menu/main"). Two managers hold them: the common one (values equal in
// every language) and the language one. Each is kept in an XML property file
// that overrides the skin at the next start:
//
//   <?xml version="1.0" encoding="windows-1251"?>
//
//   <menu>
//     <main
//       position="10; 20"
//     />
//   </menu>
//
// Group paths become nested elements, siblings and attributes each in the
// order of their names (the order a file is read back in, so the same values
// always give the same text); a path piece holding a '.' is written
// cut after its first '.', and such elements are numbered again when read
// ("item." -> "item.00001", "item.00002"). Values are written with ", < and
// & escaped, and read back unescaped.
//
// Where the files live: a relative file name is read from the user's copy
// (the product folder of PathManager, or the user folder while no product
// folder is set) when one exists, else from the name itself; it is always
// written to the user's copy, never into the program's data folder, and
// only when its text changed. The previous copy is kept as "<name>.bak".
// The file goes the way of every kept file (tovre/kept_files.h, kind
// "layout"): through a temporary file and a rename, so a failure leaves the
// previous file intact, and a failure is told to the player once.
//
// Value texts: an integer pair is "x; y", a colour "r; g; b; a".
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "tovre/math/point2.h"
#include "tovre/properties/property_manager.h"

namespace tovre::larkui {

// What the layout files are among the kept files.
inline constexpr const char* layout_file_kind = "layout";

class LarkUiPropertyManager : public properties::PropertyManager {
public:
    LarkUiPropertyManager();
    // Flushes, then the base destructor runs.
    ~LarkUiPropertyManager() override;

    // Reads the XML property file (the user's copy first, see above). A
    // missing or unparsable file leaves the manager empty; nothing is
    // reported. Reading does not make the manager dirty.
    void load(const std::string& file_name) override;
    // Writes every group to the user's copy of the file when the text
    // differs, keeping the previous file as ".bak". Failures are logged and
    // told to the player.
    void save(const std::string& file_name) override;

    // The file text as save writes it.
    std::string to_text() const;
};

// The file a property file name is written to: relative names go below the
// user's product folder (see above); absolute names are kept.
std::string property_file_write_path(const std::string& file_name);
// The file a property file name is read from: the user's copy when it
// exists, else the name.
std::string property_file_read_path(const std::string& file_name);

// The two process-wide managers (null until registered; not owned).
properties::PropertyManager* common_property_manager();
properties::PropertyManager* language_property_manager();
void register_common_property_manager(properties::PropertyManager* manager);
void register_language_property_manager(properties::PropertyManager* manager);

// A group binding opened by the user interface: remembers whether it was
// opened for the common manager.
class LarkUiGroupBinding : public properties::GroupBinding {
public:
    LarkUiGroupBinding(properties::PropertyManager& manager, const std::string& path, bool common)
        : properties::GroupBinding(manager, path), common_(common) {}
    bool common() const { return common_; }

private:
    bool common_;
};

// The manager a group lives in. common false: the language manager. common
// true: the common manager; a group only the language manager holds moves
// there first (its properties, texts and order kept; the language manager
// loses it and becomes dirty). Null when the wanted manager is not
// registered.
properties::PropertyManager* select_property_manager(const std::string& group_path, bool common);

// A binding of the group in the selected manager (created when missing);
// null when no manager is registered. Destroying it detaches its updaters.
std::unique_ptr<LarkUiGroupBinding> open_group_binding(const std::string& group_path, bool common);

// The integer list of a value text: integers, each followed by one
// separator character of any kind ("10; 20", "10;20" and "10,20" give 10,
// 20; "10 20" gives 10, 0 because the separator read takes the "2").
void parse_int_list(const std::string& text, std::vector<int>& out);
// The same, reading at most `limit` integers; returns how many were read.
int read_int_values(const std::string& text, int* values, int limit);

std::string format_pair(const math::Point2<int>& pair);
std::string format_pair(const math::Dimensions2<int>& pair);
// Exactly two integers give the pair; anything else (0, 0).
math::Point2<int> parse_pair(const std::string& text);
math::Dimensions2<int> parse_dimensions(const std::string& text);
// "r; g; b; a", always all four.
std::string format_color(const Lark::Color& color);
// Of at most four integers read: three give (r, g, b, 255), four (r, g, b,
// a); fewer (0, 0, 0, 255).
Lark::Color parse_color(const std::string& text);

// The property's text through the binding (created with the formatted
// default, the updater attached and called at once), parsed; without a
// binding or group the default comes back.
math::Point2<int> bind_pair(LarkUiGroupBinding* binding, const std::string& name, const math::Point2<int>& default_value,
                            const boost::shared_ptr<properties::PropertyValueUpdaterBase>& updater = {});
math::Dimensions2<int> bind_pair(LarkUiGroupBinding* binding, const std::string& name,
                                 const math::Dimensions2<int>& default_value,
                                 const boost::shared_ptr<properties::PropertyValueUpdaterBase>& updater = {});
Lark::Color bind_color(LarkUiGroupBinding* binding, const std::string& name, const Lark::Color& default_value,
                       const boost::shared_ptr<properties::PropertyValueUpdaterBase>& updater = {});

// Whether a group path piece or a property name can stand in the file as an
// element or attribute name (not empty; no blanks, control characters or
// any of < > & " ' = / ? !). Groups and properties with other names are
// left out of the file (and logged): they could not be read back.
bool is_property_file_name(const std::string& name);

// Group paths split at '/'.
std::vector<std::string> split_group_path(const std::string& path);
// A path ending in '.' gets the next number of its per-path counter.
std::string number_repeated_group(const std::string& path, std::map<std::string, int>& counters);

}  // namespace tovre::larkui

namespace tovre::properties {

// An updater that turns a changed text into a value and hands it to a
// stored callback: pairs only for exactly two integers, colours for three or
// more (alpha 255, or the fourth), texts unchanged.
template <class T>
class PropertyValueUpdater : public PropertyValueUpdaterBase {
public:
    using Callback = boost::function<void(const T&)>;
    explicit PropertyValueUpdater(Callback callback) : callback_(std::move(callback)) {}
    void update(const std::string& text) override { on_value_changed(text); }
    virtual void on_value_changed(const std::string& text);

private:
    Callback callback_;
};

template <>
void PropertyValueUpdater<math::Point2<int>>::on_value_changed(const std::string& text);
template <>
void PropertyValueUpdater<math::Dimensions2<int>>::on_value_changed(const std::string& text);
template <>
void PropertyValueUpdater<Lark::Color>::on_value_changed(const std::string& text);
template <>
void PropertyValueUpdater<std::string>::on_value_changed(const std::string& text);

}  // namespace tovre::properties

namespace tovre::larkui {

boost::shared_ptr<properties::PropertyValueUpdaterBase> make_string_updater(
    boost::function<void(const std::string&)> callback);
boost::shared_ptr<properties::PropertyValueUpdaterBase> make_color_updater(
    boost::function<void(const Lark::Color&)> callback);

}  // namespace tovre::larkui
