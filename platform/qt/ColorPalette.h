#pragma once

#include <QColor>
#include <cstdint>

class QWidget;

// Colour values as the settings and button files keep them (config/Colors.h):
// a fixed colour 0x00BBGGRR or a system colour 0xFF0000nn with the index of a
// traditional system colour (15 button face, 5 window, ...). System colours
// follow the application's palette, so a button "clBtnFace" looks like the
// other buttons of the desktop theme.

// The colour shown for the value; an unknown system index gives the button
// face colour.
QColor ColorFromStored(int32_t value);
// A fixed colour value for the colour (its alpha dropped).
int32_t StoredFromColor(const QColor& color);
// Paints the widget's background with the value's colour.
void SetBackgroundColor(QWidget* widget, int32_t value);
