#pragma once

#include <lua.hpp>

// The C functions behind the script globals, each in the file of its group.
// They are registered through ScriptGuarded (ScriptFunctions.h).
namespace ScriptFn {
// Output and run control, dialogs (ScriptFunctionsOutput.cpp).
int Alert(lua_State* L);
int Print(lua_State* L);
int ShowMessage(lua_State* L);
int MessageBox(lua_State* L);
int InputQuery(lua_State* L);
int Sleep(lua_State* L);
int Beep(lua_State* L);
int CheckBreak(lua_State* L);
int GetExecSourceType(lua_State* L);
int GetExecSourceId(lua_State* L);
int SetHandled(lua_State* L);
// System services (ScriptFunctionsSystem.cpp).
int GetClipboardText(lua_State* L);
int SetClipboardText(lua_State* L);
int ForceDirectories(lua_State* L);
int FindWindowByCaptionAndExeName(lua_State* L);
int ShellExecute(lua_State* L);
int GetExeName(lua_State* L);
int GetProfileDir(lua_State* L);
int RefreshAudioDevicesList(lua_State* L);
int GetAudioDevice(lua_State* L);
int GetAudioRxSignalLevel(lua_State* L);
int ReadContacts(lua_State* L);
int AppendContactNoteText(lua_State* L);
int SendTextMessage(lua_State* L);
int SetAppStatus(lua_State* L);
// Shared variables, queues and custom requests (ScriptFunctionsShared.cpp).
int SetVariable(lua_State* L);
int GetVariable(lua_State* L);
int ClearVariable(lua_State* L);
int ClearAllVariables(lua_State* L);
int QueuePush(lua_State* L);
int QueuePop(lua_State* L);
int QueueClear(lua_State* L);
int QueueGetSize(lua_State* L);
int SendCustomRequest(lua_State* L);
int ClearCustomRequests(lua_State* L);
int DeleteCustomRequest(lua_State* L);
int GetCustomRequest(lua_State* L);
int GetCustomRequestReply(lua_State* L);
int GetCustomRequestReplyText(lua_State* L);
// Calls: placing, steering, recording (ScriptFunctionsCalls.cpp).
int Call(lua_State* L);
int Hangup(lua_State* L);
int Answer(lua_State* L);
int GetDial(lua_State* L);
int SetDial(lua_State* L);
int SwitchAudioSource(lua_State* L);
int SendDtmf(lua_State* L);
int BlindTransfer(lua_State* L);
int RecordStart(lua_State* L);
int GetRxDtmf(lua_State* L);
int GetContactName(lua_State* L);
// The current call record (ScriptFunctionsCallRecord.cpp).
int GetCallState(lua_State* L);
int IsCallIncoming(lua_State* L);
int GetCallPeer(lua_State* L);
int GetCallInitialRxInvite(lua_State* L);
int GetCallCodecName(lua_State* L);
int GetInitialCallTarget(lua_State* L);
int SetInitialCallTarget(lua_State* L);
int SetCallTarget(lua_State* L);
int GetRecordFile(lua_State* L);
int GetRecordingState(lua_State* L);
// Programmable buttons and their subscriptions (ScriptFunctionsButtons.cpp).
int SetButtonCaption(lua_State* L);
int SetButtonCaption2(lua_State* L);
int SetButtonDown(lua_State* L);
int GetButtonDown(lua_State* L);
int SetButtonImage(lua_State* L);
int GetButtonType(lua_State* L);
int GetButtonNumber(lua_State* L);
int ProgrammableButtonClick(lua_State* L);
int GetBlfState(lua_State* L);
// Main window, tray, settings, plugins, reported states
// (ScriptFunctionsMainWindow.cpp).
int GetRecorderState(lua_State* L);
int GetStreamingState(lua_State* L);
int GetAudioErrorCount(lua_State* L);
int GetRegistrationState(lua_State* L);
int GetUserName(lua_State* L);
int SetTrayIcon(lua_State* L);
int ShowTrayNotifier(lua_State* L);
int MainMenuShow(lua_State* L);
int ApplicationClose(lua_State* L);
int UpdateSettings(lua_State* L);
int PluginSendMessageText(lua_State* L);
int PluginEnable(lua_State* L);
// The platform module's own entries (LuaWinapi.cpp).
int WinFindWindow(lua_State* L);
int WinSendMessage(lua_State* L);
int WinGetAsyncKeyState(lua_State* L);
int WinPlaySound(lua_State* L);
} // namespace ScriptFn
