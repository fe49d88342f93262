#pragma once

#include "platform/AnsiString.h"

#include <QStringList>
#include <functional>

class QUrl;

// Starting programs and opening URLs for buttons and commands, never
// through a shell.
namespace ProgramStart {

// The words of a parameter text: split at blanks, double quotes group a
// word and are removed.
QStringList SplitArguments(const AnsiString& parameters);
// The words with every "[number]" replaced inside its word, so a number
// never adds or splits an argument.
QStringList BuildArguments(const AnsiString& parameters, const AnsiString& number);

// Starts program with the words, detached. A program that is not an
// executable file opens only when it is an existing regular file that is
// not executable (a document). False when nothing started.
bool Start(const AnsiString& program, const QStringList& arguments);

// Opens a document: only an existing regular file that is not executable.
bool OpenDocument(const AnsiString& file);

// Opens url only when it is http or https; false otherwise.
bool OpenWebUrl(const AnsiString& url);

// The HTTP query's URL: every "[number]" of the template replaced by the
// percent-encoded number, the encoding at most 1023 characters and never
// cut inside an escape.
AnsiString HttpQueryUrl(const AnsiString& urlTemplate, const AnsiString& number);

// Where URLs and documents go; the desktop's opener unless a test replaces
// it (an empty function restores it).
void SetUrlOpener(std::function<bool(const QUrl&)> opener);

} // namespace ProgramStart
