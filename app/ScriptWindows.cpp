/*
 * Opens a script window owned by the active modal window, or else the main one, and loads the
 * file.
 */
#include "app/ScriptWindows.h"

#include "app/FormMain.h"
#include "scripting/ui/FormLuaScript.h"

#include <QApplication>

void OpenScriptWindowOnFile(const AnsiString& path)
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = frmMain;
    auto* window = new TfrmLuaScript(owner);
    window->show();
    window->OpenFile(path);
}
