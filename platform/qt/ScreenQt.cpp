#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace Screen {

namespace {

bool primaryScreen(Size& out)
{
    // Null before the application object exists and when only a
    // QCoreApplication runs (qGuiApp would not tell the two apart).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QSize size = screen->size();
    out = Size{size.width(), size.height()};
    return true;
}

} // namespace

void UseQtScreen()
{
    SetQuery(primaryScreen);
}

} // namespace Screen
