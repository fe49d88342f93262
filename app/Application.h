#pragma once

#include "platform/AnsiString.h"

#include <QIcon>
#include <string>

// What the program keeps about itself as a whole: its title (a text of our
// own, not Qt's display name, which Qt would append to every window title),
// its icon and whether it is ending. GUI thread only.
namespace Application {

const AnsiString& Title();
void SetTitle(const AnsiString& title);

// The built-in icon until SetIcon replaces it.
QIcon Icon();
void SetIcon(const QIcon& icon);

// Asks the event loop to end after the current handler; Terminated() is
// true from then on. Before the loop runs, the entry point does not enter it.
void Terminate();
bool Terminated();
// Back to a program that is not ending (tests that run several windows).
void ResetTerminated();

// How long a control's hint stays up, in ms, for every control of the
// program that names no time of its own (the first call installs the
// filter that shows them).
void SetHintHidePause(int msec);

// The one display of an error that escaped: the message with a full stop
// added when it ends without one, under the title, with the error icon.
void ShowException(const std::string& message);

} // namespace Application
