// Where the user interface finds and keeps files. Three folders: the
// program's folder (the executable's), the user's application-data folder
// (XDG data folder) and the product folder below it, where the user's
// configuration and saved data live (set by the postfix, e.g.
// "Tovrenna54/Varnok/"). The paths are computed once, at first use; the
// postfix must be set before that.
//
// Localised files: a path holding "data" has a language-specific form in the
// language folder, data/<language>/..., that resource loading tries first:
//
//   localised_path("Data/Sounds/Click.ogg") == "data/en/sounds/click.ogg"
//   localised_path("sounds/click.ogg")      == "sounds/click.ogg"
#pragma once

#include <string>

namespace tovre::larkui {

namespace PathManager {

// Stores the postfix, then computes the paths (only the first computation
// counts).
void set_postfix(const std::string& postfix);
// The product path + relative, or the program's folder + relative while no
// product folder is set.
std::string product_file(const std::string& relative);
// The language folder form of a path (see above), lower case; the path
// itself when it holds no "data". It never fails: whether the file exists
// is for the caller to find out.
std::string localised_path(const std::string& path);

// The computed folders, each ending in a separator (the product path is
// empty while no postfix was set).
const std::string& process_path();
const std::string& user_path();
const std::string& product_path();

}  // namespace PathManager

// True when at least one file matches the path as a pattern; a path without
// an extension matches any extension ("images/logo" finds images/logo.png).
bool file_pattern_exists(const std::string& path);

}  // namespace tovre::larkui
