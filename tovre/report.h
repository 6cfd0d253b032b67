// Developer controls of the failure reports (the report functions
// themselves are declared in tovre/exception.h).
#pragma once

namespace tovre {

// The failed-assertion dialog switch: while it is off (always, in the
// delivered program) failures are logged and thrown without a dialog. A
// developer build or a test may turn it on.
void set_assertion_dialog_enabled(bool enabled);
bool assertion_dialog_enabled();

}  // namespace tovre
