/*
 * Checks the conversion between stored colour numbers and Qt colours in both directions. The first
 * test gives the application's palette recognisable colours, converts stored values against it and
 * paints a widget's background; the second turns picked colours back into stored ones.
 */
#include "config/Colors.h"
#include "platform/qt/ColorPalette.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Stored colours: fixed ones are blue-green-red from the high byte down,
// system ones follow the application's palette.
TEST(ColorPalette, StoredValuesOntoThePalette)
{
    QPalette palette = QApplication::palette();
    // Each role gets a colour of its own, so a system colour read from the wrong role shows up as
    // a mismatch.
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(7, 8, 9));
    palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(10, 11, 12));
    // The palette is shared by the whole process, so it is kept here and put back at the end.
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(palette);
    const struct
    {
        TColor stored;
        QColor shown;
    } cases[] = {
        {RgbColor(255, 0, 0), QColor(255, 0, 0)},
        {RgbColor(0, 128, 255), QColor(0, 128, 255)},
        {RgbColor(255, 251, 240), QColor(255, 251, 240)},
        {clBtnFace, QColor(1, 2, 3)},
        {clWindow, QColor(4, 5, 6)},
        {clHighlight, QColor(7, 8, 9)},
        {clBtnText, QColor(10, 11, 12)},
        {SystemColor(99), QColor(1, 2, 3)}, // no such system colour: button face
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, ColorFromStored(c.stored)) << std::hex << c.stored;
    QWidget w;
    // clWindow resolves to the Base colour, yet it is stored in the widget's Window role, the one
    // Qt fills backgrounds from.
    SetBackgroundColor(&w, clWindow);
    EXPECT_EQ(QColor(4, 5, 6), w.palette().color(QPalette::Window));
    EXPECT_TRUE(w.autoFillBackground());
    QApplication::setPalette(saved);
}

TEST(ColorPalette, ChosenColourStoredAsFixed)
{
    EXPECT_EQ(RgbColor(12, 34, 56), StoredFromColor(QColor(12, 34, 56)));
    // The alpha of 10 is dropped: the stored value is the same as for the opaque colour.
    EXPECT_EQ(RgbColor(12, 34, 56), StoredFromColor(QColor(12, 34, 56, 10)));
    EXPECT_EQ(RgbColor(255, 0, 0), StoredFromColor(QColor::fromHsv(0, 255, 255)));
}

} // namespace
