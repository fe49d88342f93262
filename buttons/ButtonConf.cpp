/*
 * Fills a button record with its defaults; construction and a later Reset() share one path, so a
 * new record and a reset one compare equal.
 */
#include "buttons/ButtonConf.h"

// The number needs no initializer because it starts empty on its own; the bool would otherwise be
// indeterminate.
ButtonConf::BlfOverride::BlfOverride() : active(false) {}

ButtonConf::ButtonConf()
{
    Reset();
}

void ButtonConf::Reset()
{
    type = Button::DISABLED;
    caption.clear();
    caption2.clear();
    captionLines = 1;
    number.clear();
    noIcon = false;
    height = 32;
    marginTop = 0;
    marginBottom = 0;
    backgroundColor = clBtnFace;
    imgIdle = "idle.bmp";
    imgTerminated = "terminated.bmp";
    imgEarly = "early.bmp";
    imgConfirmed = "confirmed.bmp";
    arg1.clear();
    pagingTxWaveFile.clear();
    pagingTxCodec = "PCMA";
    pagingTxPtime = 20;
    script.clear();
    audioTxMod = "winwave";
    audioTxDev.clear();
    audioRxMod = "winwave";
    audioRxDev.clear();
    // Assigning a fresh override clears the flag and the number together, so no old number is left
    // behind an inactive override.
    blfOverrideIdle = BlfOverride();
    blfOverrideTerminated = BlfOverride();
    blfOverrideEarly = BlfOverride();
    blfOverrideConfirmed = BlfOverride();
    blfActionDuringCall = BLF_IN_CALL_TRANSFER;
    blfDtmfPrefixDuringCall.clear();
}
