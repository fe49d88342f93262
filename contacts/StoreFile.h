#pragma once

#include <string>

// The file behind one of the GUI's stores (phone book, call history).
//
// The file watch may read the file while another program is still writing
// it, so a file that could not be taken whole is not touched at reading; it is
// kept as "<name>.bak" only when the store is about to write over it, which
// would otherwise lose what the read could not take.
class StoreFile
{
  public:
    // Tells the outcome of a read of path (readError as ReadWholeFile gives it): whole is false
    // when the file could not be read or parsed, or was taken only in part. A missing file has
    // nothing to keep.
    void NoteRead(const std::string& path, int readError, bool whole);

    // Replaces the file at path with bytes (temporary file renamed into
    // place; an existing file keeps its mode, a new one is readable by the
    // owner only; a symbolic link is written through to its target). A file
    // that an earlier read of this path could not take whole is copied to
    // "<path>.bak" first; when that copy fails nothing is written. Returns 0
    // or an errno value; every failure is logged as "<path>: <reason>".
    int Write(const std::string& path, const std::string& bytes);

  private:
    // The file to keep aside before the next write to it; empty for none.
    std::string notWhole;
};
