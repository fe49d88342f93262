#include "scripting/ui/FormLuaScript.h"

#include "config/ScriptSource.h"
#include "editor/FileDrop.h"
#include "editor/FormTextEditor.h"
#include "editor/ScEdit.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

namespace {

// Keeps a button disabled while it lives, so a handler cannot be started
// again from the events its own work processes.
class BtnController
{
  public:
    explicit BtnController(QPushButton* button) : button_(button) { button_->setEnabled(false); }
    ~BtnController() { button_->setEnabled(true); }
    BtnController(const BtnController&) = delete;
    BtnController& operator=(const BtnController&) = delete;

  private:
    QPushButton* button_;
};

} // namespace

TfrmLuaScript::RunScriptCallback& TfrmLuaScript::runScript()
{
    static RunScriptCallback callback;
    return callback;
}

void TfrmLuaScript::SetCallbackRunScript(RunScriptCallback callback)
{
    runScript() = std::move(callback);
}

TfrmLuaScript::TfrmLuaScript(QWidget* owner) : QMainWindow(owner)
{
    setObjectName("frmLuaScript");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Script");
    buildControls();
    buildMenus();
    resize(493, 360 + menuBar()->sizeHint().height());
    setMinimumSize(300, 300);

    auto* drops = new FileDropFilter(
        this, [this](const std::vector<std::string>& paths) { FilesDropped(paths); });
    drops->Watch(this);
    drops->Watch(editor->Edit()->viewport());
}

TfrmLuaScript::~TfrmLuaScript() = default;

void TfrmLuaScript::buildControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    editor = new TfrmTextEditor(central);
    editor->onChange = [this] { editorChanged(); };
    editor->SetSyntax(TScEdit::SyntaxLua);
    layout->addWidget(editor, 1);

    pnlBottom = new QWidget(central);
    pnlBottom->setObjectName("pnlBottom");
    pnlBottom->setFixedHeight(42);
    pnlBottom2 = new QWidget(pnlBottom);
    pnlBottom2->setObjectName("pnlBottom2");
    pnlBottom2->setGeometry(0, 0, 493, 41);
    btnExecute = new QPushButton("Execute", pnlBottom2);
    btnExecute->setObjectName("btnExecute");
    btnExecute->setGeometry(8, 8, 75, 25);
    btnBreak = new QPushButton("Break", pnlBottom2);
    btnBreak->setObjectName("btnBreak");
    btnBreak->setGeometry(98, 8, 75, 25);
    layout->addWidget(pnlBottom);
    setCentralWidget(central);

    connect(btnExecute, &QPushButton::clicked, this, [this] { btnExecuteClick(); });
    connect(btnBreak, &QPushButton::clicked, this, [this] { btnBreakClick(); });
    editor->setFocus();
}

void TfrmLuaScript::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (centred)
        return;
    centred = true;
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmLuaScript::btnExecuteClick()
{
    {
        BtnController disabled(btnExecute);
        breakRequest = false;
        running = true;
        bool handled = true;
        const AnsiString text = editor->GetText();
        if (runScript())
            runScript()(SCRIPT_SRC_SCRIPT_WINDOW, -1, text, &breakRequest, &handled);
        running = false;
    }
    // The window was closed while the run held a pointer to its break flag.
    if (closeAfterRun)
        deleteLater();
}

void TfrmLuaScript::btnBreakClick()
{
    breakRequest = true;
}

void TfrmLuaScript::editorChanged()
{
    modified = true;
    UpdateCaption(fileName, true);
}

void TfrmLuaScript::setEditorText(const AnsiString& text)
{
    // Loading raises change notifications; it does not make the text modified.
    const bool wasModified = modified;
    editor->SetText(text);
    modified = wasModified;
}

void TfrmLuaScript::miCloseWindowClick()
{
    close();
}

void TfrmLuaScript::closeEvent(QCloseEvent* event)
{
    if (closeAfterRun) {
        event->ignore();
        return;
    }
    if (AskSaveChanges()) {
        event->ignore();
        return;
    }
    breakRequest = true;
    if (running) {
        // The run on the stack still reads breakRequest: the window goes
        // out of sight now and is freed when Execute's handler returns.
        closeAfterRun = true;
        hide();
        event->ignore();
        return;
    }
    event->accept();
}
