// The main window's smaller commands that others share: clicking a
// programmable button by id, redial, the HTTP query, the access URL, the
// program start.
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/Globals.h"
#include "app/ProgramStart.h"
#include "buttons/ui/FormButtonContainer.h"
#include "buttons/ui/ProgrammableButton.h"
#include "config/Settings.h"
#include "config/Utils.h"
#include "contacts/History.h"

void TfrmMain::ClickProgrammableButton(int id)
{
    if (id < 0 || id / 15 >= static_cast<int>(buttonContainers.size()))
        return;
    TfrmButtonContainer* container = buttonContainers[id / 15];
    if (!container)
        return;
    const auto& buttons = container->Buttons();
    const size_t index = static_cast<size_t>(id % 15);
    if (index >= buttons.size())
        return;
    // As a mouse click: the button's own handling first.
    TProgrammableButton* button = buttons[index];
    if (button->OnClick)
        button->OnClick(button);
}

// The calls that the history, the buttons and the hot keys share.

void TfrmMain::RedialLast()
{
    if (!session_->CurrentCall().uri.empty())
        return;
    for (const History::Entry& e : history.entries) {
        if (!e.incoming) {
            MakeCallIfIdle(e.uri);
            return;
        }
    }
}

void TfrmMain::HttpQueryForCall()
{
    const Call& call = session_->CurrentCall();
    AnsiString number;
    if (!call.uri.empty() && call.incoming) {
        number = ExtractNumberFromUri(call.uri);
        if (number.empty())
            number = CleanUri(call.uri);
    } else {
        for (const History::Entry& e : history.entries) {
            if (e.incoming) {
                number = e.uri;
                break;
            }
        }
    }
    if (!number.empty())
        OpenHttpQuery(number);
}

void TfrmMain::OpenHttpQuery(const AnsiString& number)
{
    ProgramStart::OpenWebUrl(ProgramStart::HttpQueryUrl(appSettings.HttpQuery.Url, number));
}

void TfrmMain::OpenAccessUrl()
{
    // The URL came from the network.
    const AnsiString& url = session_->CurrentCall().accessUrl;
    if (!url.empty())
        ProgramStart::OpenWebUrl(url);
}

void TfrmMain::ExecuteCommand(const AnsiString& program, const AnsiString& parameters)
{
    AnsiString number = session_->CurrentCall().uri;
    if (number.empty() && !history.entries.empty())
        number = history.entries.front().uri;
    if (parameters.find("[number]") != AnsiString::npos && number.empty())
        return;
    ProgramStart::Start(program, ProgramStart::BuildArguments(parameters, number));
}
