#pragma once

// The last resort of the shutdown. The program ends on the GUI thread, so
// it cannot end while that thread is held: by a script run that ignores its
// break (looping on Sleep, which then returns at once), by a plugin that
// never returns, by a file that blocks the thread that opens it. A thread
// of its own waits for the GUI thread; when the wait runs out, the C
// streams are flushed (the log, files a script still holds open) and the
// process ends at once.
namespace ExitWatchdog {

// After the finalisation, once the engine has stopped: Disarm, called when
// the last run has returned, lets the program end its ordinary way. A
// second Arm while armed keeps the first one.
void Arm(unsigned ms, int status);
void Disarm();
bool Armed();

// The end of the session by a signal. WatchSignals starts the waiting
// thread (before the signal handlers may run). OnSignal, called by the
// handler and async-signal-safe, stops every script run and starts the
// wait: when the GUI thread has not taken the signal up (SignalTakenUp)
// within kSignalTakeUpMs of the signal, or of the start of the event loop
// (EventLoopStarting) when the signal came during start-up, or has not
// ended the process kSignalFinishMs after it took the signal up, the
// process ends with status 0. Start-up itself gets kSignalStartUpMs.
constexpr unsigned kSignalTakeUpMs = 5000;
constexpr unsigned kSignalStartUpMs = 30000;
constexpr unsigned kSignalFinishMs = 30000;
void WatchSignals();
void OnSignal();
void EventLoopStarting();
void SignalTakenUp();

} // namespace ExitWatchdog
