// The main window's script windows: the run-script callback they share and
// the menu item that opens an empty one.
#include "app/FormMain.h"
#include "scripting/ui/FormLuaScript.h"

#include <QAction>

void TfrmMain::connectScriptWindows()
{
    TfrmLuaScript::SetCallbackRunScript(
        [this](int srcType, int srcId, const AnsiString& script, bool* breakRequest,
               bool* handled) { RunScriptSrc(srcType, srcId, script, breakRequest, handled); });
    connect(miScripting, &QAction::triggered, this, [this] { (new TfrmLuaScript(this))->show(); });
}
