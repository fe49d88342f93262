#include "app/Application.h"

#include <QCoreApplication>

#include "app/BuiltInImages.h"
#include "platform/Dialogs.h"

namespace {

AnsiString title;
QIcon icon;
bool hasIcon = false;
bool terminated = false;

} // namespace

namespace Application {

const AnsiString& Title()
{
    return title;
}

void SetTitle(const AnsiString& text)
{
    title = text;
}

QIcon Icon()
{
    if (!hasIcon) {
        icon = BuiltInImages::ProgramIcon();
        hasIcon = true;
    }
    return icon;
}

void SetIcon(const QIcon& replacement)
{
    icon = replacement;
    hasIcon = true;
}

void Terminate()
{
    terminated = true;
    QCoreApplication::quit();
}

bool Terminated()
{
    return terminated;
}

void ResetTerminated()
{
    terminated = false;
}

void ShowException(const std::string& message)
{
    std::string text = message;
    if (!text.empty() && text.back() != '.')
        text += '.';
    Dialogs::Get().MessageBox(nullptr, text, title, Dialogs::Buttons::Ok, Dialogs::Icon::Error);
}

} // namespace Application
