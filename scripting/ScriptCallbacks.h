/*
 * Bundles the actions and queries a script run can direct at the main window into one struct of
 * `std::function` slots, so script code needs no knowledge of the window class. Setters pass their
 * values in and return nothing, while queries hand back a value, a pointer or a filled reference.
 * Calling an empty `std::function` throws `std::bad_function_call`, so a slot has to be tested
 * before it is called.
 */
#pragma once

#include <cstdint>
#include <functional>

#include "platform/AnsiString.h"

// Incomplete types suffice because the slots only pass pointers to them; code that reads the
// objects must include their headers. Inside namespace ScriptFn the plain name Call finds the
// script function, so the class has to be written ::Call there.
class Call;
struct ButtonConf;

// A recorder's state as the main window keeps it.
struct ScriptRecorderState
{
    // -1 until the main window fills it in, so a default record cannot pass for id 0.
    int id = -1;
    uint8_t state = 0;
};

// Everything a script may do to the main window, as the main window hands
// it to each run. Slots left empty are treated by the script functions as
// "not available" (scripting/ScriptRunCallbacks.h); results that may be
// absent are pointers the main window may return as null.
struct ScriptCallbacks
{
    std::function<void(const AnsiString& text)> onAddOutputText;                  // 0
    std::function<void(const AnsiString& target)> onCall;                         // 1
    std::function<void()> onHangup;                                               // 2
    std::function<void()> onAnswer;                                               // 3
    std::function<AnsiString()> onGetDial;                                        // 4
    std::function<void(const AnsiString& text)> onSetDial;                        // 5
    std::function<void(const AnsiString& module, const AnsiString& device)> onSwitchAudioSource;  // 6
    std::function<void(const AnsiString& digits)> onSendDtmf;                     // 7
    std::function<void(const AnsiString& target)> onBlindTransfer;                // 8
    // Two absences to tell apart: the slot itself may be empty, and a filled slot may still return
    // null.
    std::function<Call*()> onGetCall;                                             // 9
    std::function<ScriptRecorderState*(int id)> onGetRecorderState;               // 10
    std::function<AnsiString(const AnsiString& number)> onGetContactName;         // 11
    std::function<int()> onGetStreamingState;                                     // 12
    std::function<unsigned()> onGetAudioErrorCount;                               // 13
    std::function<void(const AnsiString& file)> onSetTrayIcon;                    // 14
    std::function<int()> onGetRegistrationState;                                  // 15
    // Ids count across panels in steps of 15: id 33 is panel 33 / 15 = 2, position 33 % 15 = 3.
    std::function<void(int id, const AnsiString& text)> onSetButtonCaption;       // 16
    std::function<void(int id, const AnsiString& text)> onSetButtonCaption2;      // 17
    std::function<void(int id, bool down)> onSetButtonDown;                       // 18
    std::function<bool(int id)> onGetButtonDown;                                  // 19
    std::function<void(int id, const AnsiString& file)> onSetButtonImage;         // 20
    std::function<int(const AnsiString& dll, const AnsiString& text)> onPluginSendMessageText;  // 21
    std::function<int(const AnsiString& dll, bool state)> onPluginEnable;         // 22
    // The state is the return value and the text comes back through `remote`. An index outside the
    // list leaves `remote` untouched, so callers start with an empty string.
    std::function<int(int index, AnsiString& remote)> onGetBlfState;              // 23
    std::function<int(const AnsiString& file, int channels, int side)> onRecordStart;  // 24
    std::function<AnsiString()> onGetRxDtmf;                                      // 25
    std::function<void(const AnsiString& description, const AnsiString& uri, bool incoming)> onShowTrayNotifier;  // 26
    std::function<AnsiString()> onGetUserName;                                    // 27
    std::function<void(int id)> onProgrammableButtonClick;                        // 28
    std::function<int(const AnsiString& json)> onUpdateSettings;                  // 29
    std::function<const ButtonConf*(int id)> onGetButtonConf;                     // 30
    std::function<void(bool state)> onMainMenuShow;                               // 31
    std::function<void()> onApplicationClose;                                     // 32
};
