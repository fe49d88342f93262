#pragma once

#include "platform/Dialogs.h"

#include <string>
#include <vector>

// Stands in for the modal dialogs while it lives: records what was asked and
// gives the scripted answers, so tests never wait on a modal box.
class FakeDialogs : public Dialogs
{
  public:
    FakeDialogs() { previous_ = Dialogs::Install(this); }
    ~FakeDialogs() override { Dialogs::Install(previous_); }
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    struct Box
    {
        std::string text;
        std::string caption;
        Buttons buttons;
        Icon icon;
    };

    // Scripted answers: an empty path means the user cancels.
    std::string savePath;
    // The filter pair the user selects in a save dialog; 0: the one asked for.
    int saveFilter = 0;
    std::string openPath;
    Answer answer = Answer::Ok;
    // The colour the user picks; none: the user cancels.
    bool colorConfirm = false;
    int32_t colorAnswer = 0;

    // The folder the user picks (empty: the user cancels), and the font
    // (none: the user cancels).
    std::string folderAnswer;
    bool fontConfirm = false;
    FontChoice fontAnswer;

    // Scripted answer of a styled box, and of the input box: confirm with
    // inputAnswer or cancel.
    int styledAnswer = kIdOk;
    bool inputConfirm = false;
    std::string inputAnswer;

    struct StyledBox
    {
        std::string text;
        std::string caption;
        unsigned style;
    };
    struct Input
    {
        std::string caption;
        std::string prompt;
        std::string initial;
    };

    // What was asked, in order.
    std::vector<StyledBox> styledBoxes;
    std::vector<Input> inputs;
    std::vector<FileDialogRequest> saveRequests;
    std::vector<FileDialogRequest> openRequests;
    std::vector<Box> boxes;
    std::vector<int32_t> colorRequests; // the starting colours
    struct FolderRequest
    {
        std::string caption;
        std::string startDir;
    };
    std::vector<FolderRequest> folderRequests;
    std::vector<FontChoice> fontRequests; // the starting fonts

    bool SaveFile(const FileDialogRequest& request, std::string& path) override
    {
        saveRequests.push_back(request);
        if (savePath.empty())
            return false;
        path = savePath;
        return true;
    }

    bool SaveFileWithFilter(const FileDialogRequest& request, std::string& path,
                            int& filterIndex) override
    {
        filterIndex = saveFilter != 0 ? saveFilter : request.filterIndex;
        return SaveFile(request, path);
    }

    bool OpenFile(const FileDialogRequest& request, std::string& path) override
    {
        openRequests.push_back(request);
        if (openPath.empty())
            return false;
        path = openPath;
        return true;
    }

    bool ChooseColor(QWidget*, int32_t& color) override
    {
        colorRequests.push_back(color);
        if (!colorConfirm)
            return false;
        color = colorAnswer;
        return true;
    }

    bool ChooseFolder(QWidget*, const std::string& caption, const std::string& startDir,
                      std::string& folder) override
    {
        folderRequests.push_back({caption, startDir});
        if (folderAnswer.empty())
            return false;
        folder = folderAnswer;
        return true;
    }

    bool ChooseFont(QWidget*, FontChoice& font) override
    {
        fontRequests.push_back(font);
        if (!fontConfirm)
            return false;
        font = fontAnswer;
        return true;
    }

    Answer MessageBox(QWidget*, const std::string& text, const std::string& caption,
                      Buttons buttons, Icon icon) override
    {
        boxes.push_back({text, caption, buttons, icon});
        return answer;
    }

    int StyledMessageBox(QWidget*, const std::string& text, const std::string& caption,
                         unsigned style) override
    {
        styledBoxes.push_back({text, caption, style});
        return styledAnswer;
    }

    bool InputQuery(QWidget*, const std::string& caption, const std::string& prompt,
                    std::string& value) override
    {
        inputs.push_back({caption, prompt, value});
        if (!inputConfirm)
            return false;
        value = inputAnswer;
        return true;
    }

  private:
    Dialogs* previous_ = nullptr;
};
