#pragma once

#include <functional>

// The end of the user's session reaches the program as SIGTERM, SIGHUP or
// the session manager's request to save. The signal handler only writes a
// byte to a pipe; the GUI thread, watching the pipe, runs the handler once.
// A second signal finds the work done.
namespace SessionEnd {

// Installs the signal handlers (as early as possible; a signal that comes
// before Watch is handled as soon as the event loop runs).
void InstallSignalHandlers();
// On the GUI thread, with a QCoreApplication: runs onSignal once for the
// first signal, and onSaveRequest at each request of the session manager.
void Watch(std::function<void()> onSignal, std::function<void()> onSaveRequest);

} // namespace SessionEnd
