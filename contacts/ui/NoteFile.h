#pragma once

#include <string>

// A contact's note kept in a plain-text file of its own, one line a line of
// the note.

// Reads the note; false when the file cannot be read (text then empty).
// Line ends may be LF or CR LF; the last line's end is not part of the note.
bool LoadNoteFile(const std::string& path, std::string& text);
// Replaces the file with the note's lines, each ended by LF (a temporary file
// renamed into place, so a failed write leaves the old note whole). False when
// it could not be written.
bool SaveNoteFile(const std::string& path, const std::string& text);
