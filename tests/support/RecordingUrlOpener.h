#pragma once

#include "platform/UrlOpener.h"

#include <string>
#include <vector>

// Stands in for the desktop while it lives: records every address and file
// the program asks to open and opens nothing.
class RecordingUrlOpener : public UrlOpener
{
  public:
    RecordingUrlOpener() { previous_ = UrlOpener::Install(this); }
    ~RecordingUrlOpener() override { UrlOpener::Install(previous_); }
    RecordingUrlOpener(const RecordingUrlOpener&) = delete;
    RecordingUrlOpener& operator=(const RecordingUrlOpener&) = delete;

    bool OpenUrl(const std::string& url) override
    {
        urls.push_back(url);
        return true;
    }
    bool OpenFile(const std::string& path) override
    {
        files.push_back(path);
        return true;
    }

    std::vector<std::string> urls;
    std::vector<std::string> files;

  private:
    UrlOpener* previous_ = nullptr;
};
