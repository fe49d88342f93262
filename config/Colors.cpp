/*
 * Maps between colour ids, names and values through one constant table. An id is simply an index
 * into that table, so both getters are bounds-checked array reads, while the reverse lookup scans
 * from the start. Several entries share a value, which makes table order part of the result.
 */
#include "config/Colors.h"

namespace {

struct ColorEntry
{
    const char* name;
    TColor value;
};

// Inserting or moving a row renumbers the ids after it. The array size is fixed by kColorCount:
// too many rows do not compile, but too few would leave trailing entries with a null name.
const ColorEntry kColors[kColorCount] = {
    {"<custom color>", RgbColor(0, 0, 0)},
    {"Aqua", RgbColor(0, 255, 255)},
    {"Black", RgbColor(0, 0, 0)},
    {"Blue", RgbColor(0, 0, 255)},
    {"Cream", RgbColor(255, 251, 240)},
    {"Dark Grey", RgbColor(128, 128, 128)},
    {"Fuchsia", RgbColor(255, 0, 255)},
    {"Gray", RgbColor(128, 128, 128)},
    {"Green", RgbColor(0, 128, 0)},
    {"Lime Green", RgbColor(0, 255, 0)},
    {"Light Gray", RgbColor(192, 192, 192)},
    {"Maroon", RgbColor(128, 0, 0)},
    {"Medium Gray", RgbColor(160, 160, 164)},
    {"Mint Green", RgbColor(192, 220, 192)},
    {"Navy Blue", RgbColor(0, 0, 128)},
    {"Olive Green", RgbColor(128, 128, 0)},
    {"Purple", RgbColor(128, 0, 128)},
    {"Red", RgbColor(255, 0, 0)},
    {"Silver", RgbColor(192, 192, 192)},
    {"Sky Blue", RgbColor(166, 202, 240)},
    {"Teal", RgbColor(0, 128, 128)},
    {"White", RgbColor(255, 255, 255)},
    {"Yellow", RgbColor(255, 255, 0)},
    {"clActiveBorder", clActiveBorder},
    {"clActiveCaption", clActiveCaption},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clBackground", clBackground},
    {"clBtnFace", clBtnFace},
    {"clBtnHighlight", clBtnHighlight},
    {"clBtnShadow", clBtnShadow},
    {"clBtnText", clBtnText},
    {"clCaptionText", clCaptionText},
    {"clGrayText", clGrayText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clInactiveBorder", clInactiveBorder},
    {"clInactiveCaption", clInactiveCaption},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clMenu", clMenu},
    {"clMenuBar", clMenuBar},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuText", clMenuText},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clWindowText", clWindowText},
};

} // namespace

AnsiString GetColorName(uint8_t id)
{
    if (id >= kColorCount)
        return "???";
    return kColors[id].name;
}

TColor GetColorValue(uint8_t id)
{
    // The 0 returned here is also the value of black, so it does not tell a caller that the id was
    // bad.
    if (id >= kColorCount)
        return 0;
    return kColors[id].value;
}

uint8_t GetColorId(TColor value)
{
    // The first match wins, so an id need not survive a round trip: "Gray" (7) comes back as 5,
    // "Dark Grey", and "Silver" (18) as 10, "Light Gray".
    for (int id = 0; id < kColorCount; ++id)
        if (kColors[id].value == value)
            return static_cast<uint8_t>(id);
    return 0;
}
