// Termination and notification signals of the process: SIGTERM, SIGINT and
// SIGHUP become a pending close request, SIGUSR1 a pending "another instance
// started" notice. The handlers only set atomic flags; the main loop polls
// and clears them. POSIX signals; there is no console control handler.
#pragma once

namespace platform {

// Installs the handlers (once; later calls do nothing).
void install_signal_handlers();
// True once since the last call when a termination signal arrived.
bool take_close_request();
// True from the first termination signal of the process on (taking the
// close request does not clear it): a system box waits for its answer only
// until then (platform/message_box.h).
bool termination_requested();
// True once since the last call when another instance sent its notice.
bool take_instance_notice();
// Sends the instance notice to a running process; false when it cannot.
bool send_instance_notice(long process_id);

}  // namespace platform
