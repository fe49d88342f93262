#pragma once

#include <string>
#include <vector>

// How files, folders, web pages and programs are opened for scripts; tests
// install a recorder in place of the desktop's handlers. Nothing here hands
// text to a shell.
class ShellOpener
{
  public:
    virtual ~ShellOpener() = default;
    // Hands a URL of any scheme (files and folders as file: URLs) to the
    // desktop's opener.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Starts `program` with `args` in `dir` (empty: the current folder)
    // without waiting for it.
    virtual bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                               const std::string& dir) = 0;

    // The opener in use: the desktop's unless another is installed.
    static ShellOpener& Get();
    // Installs `opener` (not owned; null: back to the desktop's) and
    // returns the one it replaces (null when that was the desktop's).
    static ShellOpener* Install(ShellOpener* opener);
};
