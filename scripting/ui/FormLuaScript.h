#pragma once

#include "platform/AnsiString.h"

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class TfrmTextEditor;

// A small Lua editor with Execute and Break: opens, saves and runs one
// script, keeps the recently used files and offers the built-in examples.
// Any number may be open; each frees itself when closed. It runs nothing
// itself: Execute hands the text to the run-script callback that the main
// window installs for all script windows.
class TfrmLuaScript : public QMainWindow
{
  public:
    // source type, source id, script text, break flag, handled flag
    using RunScriptCallback = std::function<void(int srcType, int srcId, const AnsiString& script,
                                                 bool* breakRequest, bool* handled)>;

    explicit TfrmLuaScript(QWidget* owner = nullptr);
    ~TfrmLuaScript() override;

    static void SetCallbackRunScript(RunScriptCallback callback);

    // Loads the file at `path` (a full path), adding it to the recent files
    // first, whether or not it can be read.
    void OpenFile(const AnsiString& path);

    // Handlers of the controls and menus, callable directly.
    void btnExecuteClick();
    void btnBreakClick();
    void actFileOpenExecute();
    void actFileSaveExecute();
    void actFileSaveAsExecute();
    void miFileClick();
    void miCloseWindowClick();
    void ExampleClick(int tag);
    void RecentFileClick(const AnsiString& path);
    void RemoveObsoleteFilesClick();
    void ClearRecentListClick();
    void FilesDropped(const std::vector<std::string>& paths);

    // True when the user cancelled (the text is then kept as it is).
    bool AskSaveChanges();
    void UpdateCaption(const AnsiString& file, bool isModified);
    void UpdateMruMenu();

    const AnsiString& FileName() const { return fileName; }
    bool IsModified() const { return modified; }
    bool IsRunning() const { return running; }

    TfrmTextEditor* editor = nullptr;
    QWidget* pnlBottom = nullptr;
    QWidget* pnlBottom2 = nullptr;
    QPushButton* btnExecute = nullptr;
    QPushButton* btnBreak = nullptr;
    QMenu* miFile = nullptr;
    QMenu* miOpenRecent = nullptr;
    QMenu* miHelp = nullptr;
    QMenu* miHelpExamples = nullptr;
    QAction* actFileOpen = nullptr;
    QAction* actFileSave = nullptr;
    QAction* actFileSaveAs = nullptr;
    QAction* miCloseWindow = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    enum class SaveResult
    {
        Saved,
        Cancelled,
        Failed
    };

    void buildControls();
    void buildMenus();
    void buildExamplesMenu();
    void editorChanged();
    void setEditorText(const AnsiString& text);
    SaveResult saveAs();
    bool writeFile(const AnsiString& path);
    void showBox(const std::string& text);

    static RunScriptCallback& runScript();

    bool breakRequest = false;
    bool running = false;
    AnsiString fileName;
    bool modified = false;
    // Closed while its run was on the stack: freed once that run returned.
    bool closeAfterRun = false;
    bool centred = false;
    int saveFilterIndex = 1;
};
