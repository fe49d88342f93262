#pragma once

#include "platform/AnsiString.h"

#include <cstdint>

// A colour as the button files store it: for a fixed colour the top byte is 0
// and the lower three bytes hold blue, green and red (high to low); for a
// system colour the top byte is 0xFF and the low byte the system-colour index.
using TColor = int32_t;

constexpr TColor RgbColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<TColor>(static_cast<uint32_t>(blue) << 16 |
                               static_cast<uint32_t>(green) << 8 | red);
}

constexpr TColor SystemColor(uint8_t index)
{
    return static_cast<TColor>(0xFF000000u | index);
}

// The system colours by their traditional names.
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// The colour list of the button editor: ids 0 to 44, id 0 "<custom color>".
constexpr int kColorCount = 45;

// The name of the entry with that id; "???" when there is none.
AnsiString GetColorName(uint8_t id);
// The value of the entry with that id; 0 when there is none.
TColor GetColorValue(uint8_t id);
// The id of the first entry (in id order) with that value; 0 when none, so
// black gives 0 ("<custom color>"), not 2.
uint8_t GetColorId(TColor value);
