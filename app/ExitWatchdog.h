#pragma once

// The last resort of the shutdown. Once the program is finalised and the
// engine has stopped, the GUI thread must come back to its event loop to
// end the program. A script run that ignores its break (looping on Sleep,
// which then returns at once) keeps the thread and would hold a half-closed
// program alive. A thread of its own waits for that; Disarm, called when
// the last run has returned, lets the program end its ordinary way.
namespace ExitWatchdog {

// Starts the wait; a second Arm while armed keeps the first one. When the
// wait runs out, the C streams are flushed (the log, files a script still
// holds open) and the process ends with `status` at once.
void Arm(unsigned ms, int status);
void Disarm();
bool Armed();

} // namespace ExitWatchdog
