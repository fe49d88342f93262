#pragma once

#include "buttons/ButtonType.h"
#include "config/Colors.h"
#include "platform/AnsiString.h"

#include <cstdint>

// What one programmable button does when clicked and how it looks. A plain
// value: the editor works on a copy, the main window reads it by button id.
// Each field is stored in the buttons file under its own name.
struct ButtonConf
{
    // A number dialled in place of `number` while the button shows one BLF
    // state. Only `active` decides: an active override with an empty number
    // dials the empty number.
    struct BlfOverride
    {
        bool active;
        AnsiString number;

        BlfOverride();
        bool operator==(const BlfOverride&) const = default;
    };

    // What a click of a Speed Dial, BLF or Presence button does while a call
    // is connected.
    enum BlfInCallAction : int8_t
    {
        BLF_IN_CALL_NONE = 0,
        BLF_IN_CALL_DTMF = 1,     // send blfDtmfPrefixDuringCall + number as digits
        BLF_IN_CALL_TRANSFER = 2, // blind transfer to the number
    };

    Button::Type type;
    AnsiString caption;
    AnsiString caption2;
    int captionLines;  // 2 shows caption2 below caption; anything else caption alone
    AnsiString number; // number or URI to dial or watch, digits, program, paging target
    bool noIcon;       // the caption starts at the left edge
    int height;        // pixels at 100 % scaling
    int marginTop;
    int marginBottom;
    TColor backgroundColor;
    // Bare names of bitmaps in the profile's "img" folder.
    AnsiString imgIdle;
    AnsiString imgTerminated;
    AnsiString imgEarly;
    AnsiString imgConfirmed;
    AnsiString arg1; // Execute: the program's arguments
    AnsiString pagingTxWaveFile;
    AnsiString pagingTxCodec;
    unsigned int pagingTxPtime; // milliseconds
    AnsiString script;          // file name in the profile's "scripts" folder
    AnsiString audioTxMod;      // Switch audio output
    AnsiString audioTxDev;
    AnsiString audioRxMod; // Switch audio source
    AnsiString audioRxDev;
    BlfOverride blfOverrideIdle; // BLF state unknown
    BlfOverride blfOverrideTerminated;
    BlfOverride blfOverrideEarly;
    BlfOverride blfOverrideConfirmed;
    BlfInCallAction blfActionDuringCall;
    AnsiString blfDtmfPrefixDuringCall;

    ButtonConf();
    // Every field back to the value of a new record.
    void Reset();
    bool operator==(const ButtonConf&) const = default;
};
