/*
 * Rebuilds text line by line with uniform CR LF endings in one forward pass, and applies the same
 * pass to a file's bytes once they are read.
 */
#include "config/TextLines.h"

#include "config/WholeFile.h"

std::string CrLfLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    size_t start = 0;
    const size_t size = text.size();
    while (start < size) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = size;
        out.append(text, start, end - start);
        out += "\r\n";
        // Steps over the LF of a CR LF pair, so "a\r\nb" gives two lines without an empty one
        // between them.
        if (end < size && text[end] == '\r' && end + 1 < size && text[end + 1] == '\n')
            end++;
        start = end + 1;
    }
    return out;
}

int LoadTextLines(const std::string& path, std::string& text)
{
    std::string bytes;
    const int err = ReadWholeFile(path, bytes);
    text = err == 0 ? CrLfLines(bytes) : std::string();
    return err;
}
