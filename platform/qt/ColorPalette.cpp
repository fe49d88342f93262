#include "platform/qt/ColorPalette.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {

struct SystemRole
{
    uint8_t index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The traditional system colours by the palette role that plays their part.
const SystemRole kSystemRoles[] = {
    {0, QPalette::Active, QPalette::Dark},             // scroll bar
    {1, QPalette::Active, QPalette::Window},           // desktop background
    {2, QPalette::Active, QPalette::Highlight},        // active caption
    {3, QPalette::Inactive, QPalette::Mid},            // inactive caption
    {4, QPalette::Active, QPalette::Window},           // menu
    {5, QPalette::Active, QPalette::Base},             // window
    {6, QPalette::Active, QPalette::Shadow},           // window frame
    {7, QPalette::Active, QPalette::WindowText},       // menu text
    {8, QPalette::Active, QPalette::Text},             // window text
    {9, QPalette::Active, QPalette::HighlightedText},  // caption text
    {10, QPalette::Active, QPalette::Window},          // active border
    {11, QPalette::Active, QPalette::Window},          // inactive border
    {12, QPalette::Active, QPalette::Dark},            // application work space
    {13, QPalette::Active, QPalette::Highlight},       // highlight
    {14, QPalette::Active, QPalette::HighlightedText}, // highlight text
    {15, QPalette::Active, QPalette::Button},          // button face
    {16, QPalette::Active, QPalette::Dark},            // button shadow
    {17, QPalette::Disabled, QPalette::Text},          // grey text
    {18, QPalette::Active, QPalette::ButtonText},      // button text
    {19, QPalette::Disabled, QPalette::WindowText},    // inactive caption text
    {20, QPalette::Active, QPalette::Light},           // button highlight
    {29, QPalette::Active, QPalette::Highlight},       // menu highlight
    {30, QPalette::Active, QPalette::Window},          // menu bar
};

} // namespace

QColor ColorFromStored(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    if ((v & 0xFF000000u) == 0)
        return QColor(int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF));
    const QPalette palette = QApplication::palette();
    for (const SystemRole& r : kSystemRoles)
        if ((v & 0xFFFFFFu) == r.index)
            return palette.color(r.group, r.role);
    return palette.color(QPalette::Active, QPalette::Button);
}

int32_t StoredFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return static_cast<int32_t>(static_cast<uint32_t>(rgb.blue()) << 16 |
                                static_cast<uint32_t>(rgb.green()) << 8 |
                                static_cast<uint32_t>(rgb.red()));
}

void SetBackgroundColor(QWidget* widget, int32_t value)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ColorFromStored(value));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
