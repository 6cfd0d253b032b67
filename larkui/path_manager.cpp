/*
 * Computes the program, user and product folders once and logs them, keeping them in a
 * function-local state that every getter fills on its first call. The postfix only counts when it
 * is set before any getter runs. Also maps data paths to their language folder and tests whether a
 * file exists under any extension.
 */
#include "larkui/path_manager.h"

#include "tovre/file.h"
#include "larkui/skin.h"
#include "tovre/log.h"

namespace tovre::larkui {

namespace {

struct PathState {
    bool computed = false;
    std::string postfix;
    std::string process;
    std::string user;
    std::string product;
};

PathState& state() {
    static PathState s;
    return s;
}

LogChannel& path_log() {
    static LogChannel channel("LarkUiWrapper.PathManager", log_information);
    return channel;
}

// The process path is the executable's path up to and including its last separator, so
// "/opt/game/run" gives "/opt/game/"; it is empty when there is no separator. The product folder
// is created only when a postfix was given, and it gets a trailing '/' if it lacks one.
void compute_paths() {
    PathState& s = state();
    if (s.computed) return;
    s.computed = true;
    PathBuffer buffer;
    module_file_path(buffer);
    const std::string program = buffer.str();
    const size_t cut = program.find_last_of("\\/");
    s.process = cut == std::string::npos ? std::string() : program.substr(0, cut + 1);
    buffer.clear();
    app_data_folder(buffer);
    s.user = buffer.str() + "/";
    if (!s.postfix.empty()) {
        s.product = s.user + s.postfix;
        if (s.product.back() != '/') s.product += '/';
        create_file_folders(s.product);  // a failure shows at the first write
    }
    path_log().entry() << "Postfix: " << s.postfix << std::endl;
    path_log().entry() << "Process path: " << s.process << std::endl;
    path_log().entry() << "System's user path: " << s.user << std::endl;
    path_log().entry() << "System's product path: " << s.product << std::endl;
}

}  // namespace

namespace PathManager {

void set_postfix(const std::string& postfix) {
    if (!state().computed) state().postfix = postfix;
    compute_paths();
}

std::string product_file(const std::string& relative) {
    compute_paths();
    const PathState& s = state();
    return (s.product.empty() ? s.process : s.product) + relative;
}

const std::string& process_path() {
    compute_paths();
    return state().process;
}

const std::string& user_path() {
    compute_paths();
    return state().user;
}

const std::string& product_path() {
    compute_paths();
    return state().product;
}

// Matching ignores case, and the result keeps the lowered tail after "data". When the path does
// not start with "data", the search restarts after the last "data" in the program folder's name.
// With program folder "/x/data1/game/", the path "/x/data1/game/Data/a.png" finds the second
// "data" and gives "data/<language>/a.png".
std::string localised_path(const std::string& path) {
    const std::string lower = to_lower_copy(path);
    const std::string process = to_lower_copy(process_path());
    size_t found = lower.find("data");
    if (found != 0) {
        // A "data" inside the program folder's own name does not count.
        const size_t p = process.rfind("data");
        if (p != std::string::npos) found = lower.find("data", p + 4);
    }
    if (found == std::string::npos) return path;
    return "data/" + Skin::language() + lower.substr(found + 4);
}

}  // namespace PathManager

bool file_pattern_exists(const std::string& path) {
    std::string pattern = path;
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("\\/");
    // ".*" is added only when no dot follows the last separator, so "a.b/logo" still searches
    // "a.b/logo.*".
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) pattern += ".*";
    DirectoryListing listing(pattern, DirectoryListing::files);
    return listing.begin() != listing.end();
}

}  // namespace tovre::larkui
