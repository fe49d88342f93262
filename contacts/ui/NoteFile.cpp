/*
 * Converts a note between its form in memory, with no LF after the last line, and its form on
 * disk, where saving adds that final LF and loading takes one off.
 */
#include "contacts/ui/NoteFile.h"

#include "config/AtomicFile.h"
#include "config/WholeFile.h"

bool LoadNoteFile(const std::string& path, std::string& text)
{
    text.clear();
    std::string bytes;
    if (ReadWholeFile(path, bytes) != 0)
        return false;
    // The text ends at a NUL byte, as a text control would take it.
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i++) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the note.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return true;
}

bool SaveNoteFile(const std::string& path, const std::string& text)
{
    std::string bytes = text;
    // A note "a\n" is stored as "a\n\n" and loads back as "a\n"; an empty note gives an empty
    // file.
    if (!bytes.empty())
        bytes += '\n';
    return ReplaceFileContents(path, bytes, 0600) == 0;
}
