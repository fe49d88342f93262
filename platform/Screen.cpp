#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <optional>

namespace Screen {

namespace {

std::optional<Size>& overrideSize()
{
    static std::optional<Size> size;
    return size;
}

}  // namespace

Size GetPrimarySize()
{
    if (overrideSize())
        return *overrideSize();
    // Null before the application object exists and when only a
    // QCoreApplication runs (qGuiApp would not tell the two apart).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize size = screen->size();
            if (size.width() > 0 && size.height() > 0)
                return Size{size.width(), size.height()};
        }
    }
    return kFallbackSize;
}

void SetPrimarySizeOverride(Size size) { overrideSize() = size; }

void ClearPrimarySizeOverride() { overrideSize().reset(); }

}  // namespace Screen
