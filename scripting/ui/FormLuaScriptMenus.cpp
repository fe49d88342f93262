// The script window's menus: File with the recent files, Help with the
// examples.
#include "config/Settings.h"
#include "platform/Dialogs.h"
#include "scripting/ui/FormLuaScript.h"
#include "scripting/ui/ScriptExamples.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Menu texts show "&" as it is instead of making it an access key.
QString literalText(const AnsiString& text)
{
    return QString::fromStdString(text).replace('&', "&&");
}

} // namespace

void TfrmLuaScript::buildMenus()
{
    actFileOpen = new QAction("&Open...", this);
    actFileOpen->setObjectName("actFileOpen");
    actFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actFileSave = new QAction("&Save", this);
    actFileSave->setObjectName("actFileSave");
    actFileSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actFileSaveAs = new QAction("Save &As...", this);
    actFileSaveAs->setObjectName("actFileSaveAs");
    actFileSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    for (QAction* a : {actFileOpen, actFileSave, actFileSaveAs})
        a->setShortcutContext(Qt::WindowShortcut);
    connect(actFileOpen, &QAction::triggered, this, [this] { actFileOpenExecute(); });
    connect(actFileSave, &QAction::triggered, this, [this] { actFileSaveExecute(); });
    connect(actFileSaveAs, &QAction::triggered, this, [this] { actFileSaveAsExecute(); });

    miFile = menuBar()->addMenu("File");
    miFile->setObjectName("miFile");
    miFile->addAction(actFileOpen);
    miOpenRecent = miFile->addMenu("Open Recent");
    miOpenRecent->setObjectName("miOpenRecent");
    miFile->addAction(actFileSave);
    miFile->addAction(actFileSaveAs);
    miCloseWindow = miFile->addAction("Close window");
    miCloseWindow->setObjectName("miCloseWindow");
    connect(miCloseWindow, &QAction::triggered, this, [this] { miCloseWindowClick(); });
    connect(miFile, &QMenu::aboutToShow, this, [this] { miFileClick(); });
    // The shortcuts work while the menu is closed.
    addActions({actFileOpen, actFileSave, actFileSaveAs});

    miHelp = menuBar()->addMenu("Help");
    miHelp->setObjectName("miHelp");
    miHelpExamples = miHelp->addMenu("Examples");
    miHelpExamples->setObjectName("miHelpExamples");
    buildExamplesMenu();
    UpdateMruMenu();
}

void TfrmLuaScript::buildExamplesMenu()
{
    miHelpExamples->clear();
    for (size_t i = 0; i < kScriptExampleCount; i++) {
        QAction* item = miHelpExamples->addAction(literalText(kScriptExamples[i].caption));
        const int tag = static_cast<int>(i);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { ExampleClick(tag); });
    }
}

void TfrmLuaScript::ExampleClick(int tag)
{
    if (AskSaveChanges())
        return;
    if (tag < 0 || static_cast<size_t>(tag) >= kScriptExampleCount) {
        Dialogs::Get().MessageBox(this, "Tag out of range!",
                                  QApplication::applicationDisplayName().toStdString(),
                                  Dialogs::Buttons::Ok, Dialogs::Icon::None);
        return;
    }
    modified = false;
    setEditorText(kScriptExamples[tag].text);
    char name[32];
    snprintf(name, sizeof(name), "Example%d.lua", tag + 1);
    fileName = name;
    UpdateCaption(fileName, false);
}

void TfrmLuaScript::miFileClick()
{
    UpdateMruMenu();
}

void TfrmLuaScript::UpdateMruMenu()
{
    miOpenRecent->clear();
    const std::vector<AnsiString>& mru = appSettings.ScriptWindow.MRU;
    if (mru.empty())
        miOpenRecent->addAction("- empty -")->setEnabled(false);
    // Oldest first in the list, newest first in the menu.
    for (const AnsiString& path : mru) {
        auto* item = new QAction(literalText(path), miOpenRecent);
        item->setData(QString::fromStdString(path));
        const QList<QAction*> items = miOpenRecent->actions();
        miOpenRecent->insertAction(items.isEmpty() ? nullptr : items.first(), item);
        connect(item, &QAction::triggered, this, [this, path] { RecentFileClick(path); });
    }
    miOpenRecent->addSeparator();
    // Both rebuild this menu, deleting the item that was clicked: they run
    // once the click has been delivered.
    QAction* removeObsolete = miOpenRecent->addAction("Remove obsolete files");
    connect(
        removeObsolete, &QAction::triggered, this, [this] { RemoveObsoleteFilesClick(); },
        Qt::QueuedConnection);
    QAction* clearList = miOpenRecent->addAction("Clear list");
    connect(
        clearList, &QAction::triggered, this, [this] { ClearRecentListClick(); },
        Qt::QueuedConnection);
}

void TfrmLuaScript::RecentFileClick(const AnsiString& path)
{
    if (AskSaveChanges())
        return;
    OpenFile(path);
}

void TfrmLuaScript::RemoveObsoleteFilesClick()
{
    std::vector<AnsiString>& mru = appSettings.ScriptWindow.MRU;
    mru.erase(std::remove_if(mru.begin(), mru.end(),
                             [](const AnsiString& path) {
                                 std::error_code ec;
                                 return !std::filesystem::exists(path, ec);
                             }),
              mru.end());
    UpdateMruMenu();
}

void TfrmLuaScript::ClearRecentListClick()
{
    appSettings.ScriptWindow.MRU.clear();
    UpdateMruMenu();
}
