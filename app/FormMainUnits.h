#pragma once

#include "config/ScriptSource.h"
#include "platform/AnsiString.h"

// What the main window's own units hand each other: the window's private
// header, included by app/FormMain*.cpp and by the tests of those units.

class QDateTime;

// The file of a call's recording in the folder (ending in "/"): the time
// it starts, the direction and the peer, base64-encoded (FormMainDialPad.cpp).
AnsiString RecordingFileName(const AnsiString& folder, const QDateTime& when, bool incoming,
                             const AnsiString& peer);
// "Connected, mm:ss" for the running call (FormMainCallStates.cpp).
AnsiString RunningCallStateText(int seconds);
// The configured ring of an incoming text message (FormMainRing.cpp).
void PlayMessageRing();
// Runs the configured script name from the profile's scripts folder
// through the main window (handled flag set, not read); an empty name runs
// nothing (FormMainScripts.cpp).
void RunConfiguredScript(int source, int srcId, const AnsiString& name, bool logRun = true);
