// The main window's side of the command line: what a forwarded command line
// or this process's own asks for.
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "config/Log.h"
#include "config/Utils.h"
#include "handover/CommandLine.h"

#include <QComboBox>
#include <QTimer>
#include <string>

// Turns a received block of bytes into a command and carries it out. OnCopyData parses the block
// into the shared commandLine object; HandleCommandLine then takes the action and its arguments
// from there, so code that has filled commandLine some other way can call HandleCommandLine
// directly.
void TfrmMain::OnCopyData(const char* data, size_t size)
{
    // The payload with a NUL after them, whatever the sender put in the last.
    std::string copy(data, size);
    copy += '\0';
    // The slot count comes from size, so the added NUL is outside it and an incomplete slot at the
    // end is not counted.
    commandLine.Parse(copy.data(), static_cast<int>(size / CommandLine::kSlotSize));
    HandleCommandLine();
}

void TfrmMain::HandleCommandLine()
{
    LOG("Handling commnand line\n");
    using Action = CommandLine::Action;
    const Action action = commandLine.action;
    // Cleared before the action runs, so a later call without a new parse finds NONE and does
    // nothing.
    commandLine.action = Action::NONE;
    switch (action) {
    case Action::HANGUP:
        LOG("action = HANGUP\n");
        Hangup();
        break;
    case Action::ANSWER:
        LOG("action = ANSWER\n");
        Answer();
        break;
    case Action::CALL: {
        const std::string target = Trim(commandLine.target, TrimSet::WhiteSpace);
        LOG("action = CALL, target = %s\n", target.c_str());
        // A blank target, active paging or a call already in progress drops the request without
        // any message.
        if (!target.empty() && !session_->PagingTx().active && session_->CurrentCall().uri.empty())
            MakeCall(target);
        break;
    }
    case Action::SHOWWINDOW:
        LOG("action = SHOWWINDOW\n");
        if (isHidden()) {
            show();
            setWindowState(windowState() & ~Qt::WindowMinimized);
        }
        raise();
        activateWindow();
        cbCallURI->setFocus();
        break;
    case Action::APP_QUIT:
        LOG("action = APP_QUIT\n");
        actExitExecute();
        break;
    case Action::PROGRAMMABLE_BTN:
        LOG("action = PROGRAMMABLE_BTN\n");
        ClickProgrammableButton(commandLine.buttonId);
        break;
    case Action::NONE:
        break;
    }
}
