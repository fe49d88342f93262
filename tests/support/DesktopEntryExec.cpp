/*
 * Undoes the two layers of escaping in a desktop entry's Exec line, one function for each. Value
 * finds the key in the file text and removes the string escapes; Arguments splits such a value at
 * spaces and resolves quotes and field codes. The order matters: \\$ inside quotes in the file is
 * \$ after Value and a plain $ after Arguments. Neither function keeps state between calls.
 */
#include "tests/support/DesktopEntryExec.h"

#include <cstring>
#include <sstream>

namespace DesktopEntryExec {

bool Value(const std::string& fileText, const std::string& key, std::string& value)
{
    std::istringstream lines(fileText);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        // The "=" is part of the comparison, so the key Exec does not match a line starting with
        // ExecX=, nor one with a space before the sign. The first match wins, and value stays
        // untouched when nothing matches.
        if (!inGroup || line.compare(0, key.size() + 1, key + "=") != 0)
            continue;
        const std::string raw = line.substr(key.size() + 1);
        value.clear();
        for (size_t i = 0; i < raw.size(); i++) {
            // A backslash that ends the line has nothing to escape and is kept.
            if (raw[i] != '\\' || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            const char next = raw[++i];
            switch (next) {
            case 's':
                value += ' ';
                break;
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case '\\':
                value += '\\';
                break;
            // An unknown escape keeps its backslash, so \" passes through for Arguments to judge.
            default:
                value += '\\';
                value += next;
                break;
            }
        }
        return true;
    }
    return false;
}

bool Arguments(const std::string& exec, const std::string& url, std::vector<std::string>& argv,
               std::string& error)
{
    static const char kReserved[] = "\"'\\><~|&;$*?#()`";
    argv.clear();
    std::string arg;
    // Kept apart from arg being empty: "" gives one empty argument, while a run of spaces gives
    // none.
    bool inArg = false;
    bool quoted = false;
    bool closed = false; // a quoted argument just ended
    for (size_t i = 0; i < exec.size(); i++) {
        const char c = exec[i];
        // Arguments are quoted in whole.
        if (closed && c != ' ') {
            error = "text right after a closing quote";
            return false;
        }
        closed = false;
        // Tested before the quote state, so %% gives a percent sign inside quotes too, while %u is
        // taken only outside them.
        if (c == '%') {
            if (i + 1 == exec.size()) {
                error = "a lone % at the end";
                return false;
            }
            const char code = exec[++i];
            inArg = true;
            if (code == '%') {
                arg += '%';
            } else if (code == 'u' && !quoted) {
                arg += url;
            } else {
                error =
                    std::string("field code %") + code + (quoted ? " inside quotes" : " not known");
                return false;
            }
            continue;
        }
        if (quoted) {
            if (c == '"') {
                quoted = false;
                closed = true;
            } else if (c == '\\') {
                if (i + 1 == exec.size() || !strchr("\"`$\\", exec[i + 1])) {
                    error = "an unknown escape inside quotes";
                    return false;
                }
                arg += exec[++i];
            } else {
                arg += c;
            }
            continue;
        }
        if (c == ' ') {
            if (inArg)
                argv.push_back(arg);
            arg.clear();
            inArg = false;
        } else if (c == '"') {
            if (inArg) {
                error = "a quote inside an argument";
                return false;
            }
            quoted = true;
            inArg = true;
        } else if (strchr(kReserved, c) || c == '\t' || c == '\n') {
            error = std::string("reserved character '") + c + "' outside quotes";
            return false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (quoted) {
        error = "unterminated quote";
        return false;
    }
    // The last argument has no space after it to push it.
    if (inArg)
        argv.push_back(arg);
    return true;
}

} // namespace DesktopEntryExec
