/*
 * Keeps the title, icon, ending flag and hint time in file-level variables behind plain functions.
 * The hint time takes effect through an event filter on the application object, which handles
 * tooltip events before the widgets do.
 */
#include "app/Application.h"

#include "app/BuiltInImages.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace {

AnsiString title;
QIcon icon;
bool hasIcon = false;
bool terminated = false;
int hintHidePause = -1;

// Shows a control's hint as the control itself would, only for the
// program's own time instead of Qt's, which grows with the text's length.
class HintFilter : public QObject
{
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Views show the hints of their items themselves.
        if (widget->toolTip().isEmpty())
            return false;
        // With a program time of 5000, a widget that sets 2000 keeps 2000, while Qt's default of
        // -1 gives 5000.
        const int duration =
            widget->toolTipDuration() > 0 ? widget->toolTipDuration() : hintHidePause;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget,
                           QRect(), duration);
        // True consumes the event; otherwise the widget would show the hint again with Qt's own
        // time.
        return true;
    }
};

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
    // Drawn at the first request, because pixmaps need the GUI application object, which static
    // initialisation would precede.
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

void SetHintHidePause(int msec)
{
    static HintFilter* filter = nullptr;
    hintHidePause = msec;
    // One filter is enough, since it reads hintHidePause at each event. Before qApp exists only
    // the time is stored, and a later call has to install the filter.
    if (!filter && qApp) {
        filter = new HintFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

void Terminate()
{
    // The flag is needed beside quit(), which has no effect while no event loop runs.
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
