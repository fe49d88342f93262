#pragma once

#include "contacts/Contacts.h"
#include "platform/AnsiString.h"

// The other party of the current call as the main window shows it, and
// the small status file that outside programs poll.

// A display name as received, converted from UTF-8 when the settings say so.
AnsiString DecodeDisplayName(const AnsiString& text);
// Opens the contact pop-up on the entry (the edit of the one shown before
// saved first) and runs the note-open script.
void ShowContactPopup(Contacts::Entry* entry);

// The status file "myfile.txt" in the current directory (the profile).
const char* StatusFileName();
// "party;description;state", no line end; a ";" inside one of the texts is
// written as ",", so that the file always holds three fields. Written to a
// temporary file and renamed over the old one, so a reader never sees a
// half-written file and a link planted there is replaced, not written
// through. A file that cannot be written is skipped silently.
void WriteStatusFile(const AnsiString& party, const AnsiString& description,
                     const AnsiString& state);
