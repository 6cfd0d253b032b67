// Failure injection for the display services (see the header): plain state
// that the desktop, presenter, surface and renderer services read.
#include "platform/display_faults.h"

#include <atomic>

namespace platform {

namespace {

DisplayFaults injected_display_faults;
// Set after the faults are written, cleared before they are: a thread that
// makes a surface meanwhile sees either none or the whole set.
std::atomic<bool> display_faults_injected{false};

}  // namespace

void inject_display_faults(const DisplayFaults& faults) {
    display_faults_injected.store(false);
    injected_display_faults = faults;
    display_faults_injected.store(true);
}

void clear_display_faults() {
    display_faults_injected.store(false);
    injected_display_faults = DisplayFaults{};
}

const DisplayFaults* display_faults() {
    return display_faults_injected.load() ? &injected_display_faults : nullptr;
}

}  // namespace platform
