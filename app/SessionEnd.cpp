/*
 * Carries a termination signal from the signal handler to the GUI thread through a pipe.
 * InstallSignalHandlers makes the pipe and must come before Watch, which otherwise connects only
 * the session manager's request. A byte written in between stays in the pipe until the event loop
 * reads it.
 */
#include "app/SessionEnd.h"

#include "app/ExitWatchdog.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: a full pipe already says what this byte would.
    (void)!write(pipeFds[1], &byte, 1);
    // For a GUI thread that is held and would never read the pipe.
    ExitWatchdog::OnSignal();
    errno = saved;
}

} // namespace

namespace SessionEnd {

void InstallSignalHandlers()
{
    // A second call keeps the existing pipe and handlers.
    if (pipeFds[0] >= 0)
        return;
    if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Lets interrupted system calls that support it resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

void Watch(std::function<void()> signalHandler, std::function<void()> onSaveRequest)
{
    if (pipeFds[0] >= 0) {
        auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, qApp);
        auto done = std::make_shared<bool>(false);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [notifier, done, signalHandler] {
                             char bytes[16];
                             // Empties the pipe; it is non-blocking, so the read after the last
                             // byte fails and ends the loop.
                             while (read(pipeFds[0], bytes, sizeof(bytes)) > 0) {
                             }
                             if (*done)
                                 return;
                             *done = true;
                             // Switched off before the handler runs, since that may run an event
                             // loop of its own.
                             notifier->setEnabled(false);
                             signalHandler();
                         });
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(qApp)) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui,
                         [onSaveRequest](QSessionManager&) { onSaveRequest(); });
    }
}

} // namespace SessionEnd
