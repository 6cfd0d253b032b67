// Developer controls of the failure reports (the report functions
// themselves are declared in tovre/exception.h).
#pragma once

#include <string>
#include <vector>

namespace tovre {

// The failed-assertion dialog switch: while it is off (always, in the
// delivered program) failures are logged and thrown without a dialog. A
// developer build or a test may turn it on.
void set_assertion_dialog_enabled(bool enabled);

// The last lines of the log file at `path` as the error reports show them:
// at most nine, each cut to 258 characters, empty lines left out; of a big
// file only the last megabyte is read. Empty when the file cannot be read.
std::vector<std::string> log_tail(const std::string& path);

}  // namespace tovre
