#pragma once

#include <cstdint>
#include <string>

class QWidget;

// What a file dialog is asked for. The filter is written as pairs of a
// description and patterns, all separated by "|", patterns by ";":
// "Log files (*.log)|*.log|Any files|*.*".
struct FileDialogRequest
{
    QWidget* parent = nullptr;
    std::string title;      // empty: the toolkit's own title
    std::string initialDir; // empty: the current directory
    std::string fileName;   // proposed name, may hold a directory
    std::string defaultExt; // added when the user types none ("log")
    std::string filter;
    int filterIndex = 1; // first pair is 1
    bool confirmOverwrite = false;
};

// A font as the font dialog offers and returns it.
struct FontChoice
{
    std::string name;
    int size = 0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// The modal dialogs the windows show: message boxes, file and colour choices. Windows
// reach them only through Dialogs::Get(), so tests install a fake and no modal
// box ever waits for a user that is not there.
class Dialogs
{
  public:
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };
    enum class Icon
    {
        None,
        Information,
        Warning,
        Error,
        Question
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No
    };

    virtual ~Dialogs() = default;

    // True with the chosen path when the user confirms.
    virtual bool SaveFile(const FileDialogRequest& request, std::string& path) = 0;
    // As SaveFile, and tells which filter pair was selected when the user
    // confirmed (1 = first), for callers that give the name the extension of
    // the chosen filter. A service that cannot tell reports the requested one.
    virtual bool SaveFileWithFilter(const FileDialogRequest& request, std::string& path,
                                    int& filterIndex)
    {
        filterIndex = request.filterIndex;
        return SaveFile(request, path);
    }
    virtual bool OpenFile(const FileDialogRequest& request, std::string& path) = 0;
    // Starts from `color` (a stored colour value, platform/qt/ColorPalette.h)
    // and, when the user confirms, replaces it by the fixed colour chosen.
    virtual bool ChooseColor(QWidget* parent, int32_t& color) = 0;
    // A folder browser titled `caption`, starting in `startDir` (empty: no
    // start folder). True with the chosen folder as an absolute path when
    // the user confirms; `folder` is left alone otherwise.
    virtual bool ChooseFolder(QWidget* parent, const std::string& caption,
                              const std::string& startDir, std::string& folder) = 0;
    // Starts from `font` (existing fonts only, with the underline effect)
    // and, when the user confirms, replaces it by the font chosen.
    virtual bool ChooseFont(QWidget* parent, FontChoice& font) = 0;
    // Text and caption are shown as plain text. Closing the box without a
    // button counts as Cancel (No for a plain yes/no box, Ok for an Ok box).
    virtual Answer MessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                              Buttons buttons, Icon icon) = 0;
    // A box described by Windows MessageBox style flags, as scripts pass them:
    // buttons in the low bits (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore,
    // 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel), icon 0x10 stop, 0x20
    // question, 0x30 exclamation, 0x40 information, default button 0x100
    // second, 0x200 third. Result the pressed button's id (kIdOk ... kIdNo);
    // closing the box without a button gives Cancel where the box has one,
    // else its only or last button.
    virtual int StyledMessageBox(QWidget* parent, const std::string& text,
                                 const std::string& caption, unsigned style) = 0;
    // One-line text entry. True with `value` replaced by the entry when the
    // user confirms; false with `value` unchanged on cancel.
    virtual bool InputQuery(QWidget* parent, const std::string& caption, const std::string& prompt,
                            std::string& value) = 0;

    enum : int
    {
        kIdOk = 1,
        kIdCancel = 2,
        kIdAbort = 3,
        kIdRetry = 4,
        kIdIgnore = 5,
        kIdYes = 6,
        kIdNo = 7
    };

    // The service in use: the Qt dialogs unless another one is installed.
    static Dialogs& Get();
    // Installs `dialogs` (not owned; nullptr: back to the Qt dialogs) and
    // returns the one it replaces (nullptr when that was the Qt one).
    static Dialogs* Install(Dialogs* dialogs);
};

// The filter turned into Qt's form: "Log files (*.log);;Any files (*)".
// "*.*" stands for every file.
std::string Dialogs_QtFilter(const std::string& filter);
