#include "scripting/ui/ScriptExamples.h"

namespace {

const char kCheatsheet[] = R"lua(-- A short tour of Lua. print() writes to the program's log.

-- A comment runs to the end of the line.
--[[ A block comment
     spans lines. ]]

-- Variables: global unless declared local.
local count = 3
local name = "Vorn"
local ratio = 2.5
local nothing = nil
print("count = " .. count .. ", name = " .. name .. ", ratio = " .. ratio)
print("nothing is " .. tostring(nothing))

-- Conditions.
if count > 2 then
    print("more than two")
elseif count == 2 then
    print("exactly two")
else
    print("fewer than two")
end

-- Loops.
for i = 1, count do
    print("for loop, step " .. i)
end
local n = 0
while n < 2 do
    n = n + 1
    print("while loop, n = " .. n)
end
repeat
    n = n - 1
until n <= 0

-- Tables: arrays and records in one.
local list = { "first", "second", "third" }
for index, value in ipairs(list) do
    print(index .. ": " .. value)
end
local record = { number = "100", description = "reception" }
for key, value in pairs(record) do
    print(key .. " = " .. value)
end
print("list has " .. #list .. " entries")

-- Functions.
local function add(a, b)
    return a + b
end
print("add(2, 3) = " .. add(2, 3))
)lua";

const char kBeep[] = R"lua(-- Plays a short melody through the platform module's Beep.
local winapi = require "vorn_winapi"

-- frequency in Hz, duration in ms
local melody = {
    { 523, 200 }, { 587, 200 }, { 659, 200 }, { 698, 200 },
    { 784, 400 }, { 784, 400 }, { 880, 200 }, { 784, 600 },
}

for _, note in ipairs(melody) do
    winapi.Beep(note[1], note[2])
    Sleep(100)
    if CheckBreak() ~= 0 then
        print("melody interrupted")
        break
    end
end
)lua";

const char kCallingLoop[] = R"lua(-- Calls the same number ten times: hangs up after 2 s, then waits
-- a random 2 to 5 s before the next call. Break stops the loop.
local target = "100"    -- the number to call

math.randomseed(os.time())
for i = 1, 10 do
    print("call " .. i .. " to " .. target)
    Call(target)
    if Sleep(2000) ~= 0 then break end
    Hangup()
    if Sleep(math.random(2000, 5000)) ~= 0 then break end
    if CheckBreak() ~= 0 then break end
end
Hangup()
)lua";

const char kCallDtmf[] = R"lua(-- Calls, waits 5 s, sends DTMF digits, waits 3 s and hangs up.
local target = "100"    -- the number to call

Call(target)
Sleep(5000)
SendDtmf("012345678*#")
Sleep(3000)
Hangup()
)lua";

const char kConferenceRoom[] =
    R"lua(-- Calls a conference room and enters its access code once the call
-- is established.
local room = "200"      -- the conference room's number
local code = "1234#"    -- its access code

Call(room)
-- The call's states come in while the script sleeps: right after Call
-- the call still shows as closed.
for i = 1, 20 do
    if Sleep(300) ~= 0 then break end
    local state = GetCallState()
    if state == 6 then          -- established
        Sleep(2000)
        SendDtmf(code)
        print("code sent")
        break
    elseif state == 0 then      -- closed
        print("call closed before it was established")
        break
    end
end
)lua";

const char kRunCount[] =
    R"lua(-- Counts how often this script ran, in a variable shared by all scripts.
local value, isSet = GetVariable("runcount")
local count = 0
if isSet ~= 0 then
    count = tonumber(value) or 0
end
count = count + 1
SetVariable("runcount", count)
print("this script ran " .. count .. " time(s)")
)lua";

const char kPlaySound[] =
    R"lua(-- Plays a WAV file from the program's folder without waiting for its end.
local winapi = require "vorn_winapi"

local SND_ASYNC = 0x0001
local SND_FILENAME = 0x00020000

local exe = GetExeName()
local folder = exe:match("^(.*)[/\\]") or "."
local file = folder .. "/ring.wav"      -- the file to play
winapi.PlaySound(file, 0, SND_FILENAME + SND_ASYNC)
)lua";

const char kSourceType[] =
    R"lua(-- Tells which event started this script and the id that came with it.
local names = {
    [0] = "button", "making call", "call state change", "streaming state",
    "registration state", "startup", "timer", "dialog info (BLF)", "dialing",
    "script window", "audio error (e.g. end of wav file)", "plugin",
    "custom request status/reply", "contact note", "recorder state",
}
local srcType = GetExecSourceType()
print("started by: " .. (names[srcType] or ("unknown type " .. srcType)))
print("source id: " .. GetExecSourceId())
)lua";

const char kCallState[] = R"lua(-- Prints the name of the current call state.
local names = {
    [0] = "idle / closed", "incoming", "outgoing", "trying", "ringing",
    "progress (early media)", "established", "transfer", "transfer out of dialog",
}
local state = GetCallState()
print("call state " .. state .. ": " .. (names[state] or "unknown"))
)lua";

const char kCustomRequest[] =
    R"lua(-- Sends an OPTIONS request and prints the status and the agent name
-- of the reply.
local target = "sip:100@192.0.2.1"      -- the target to ask
local headers = "Accept: application/sdp\r\nContent-Length: 0\r\n"

local uid = SendCustomRequest(target, "OPTIONS", headers)
if uid == nil or uid < 0 then
    print("request could not be queued")
    return
end

local done = false
for i = 1, 20 do
    if Sleep(400) ~= 0 then break end
    local replied, err, status = GetCustomRequestReply(uid)
    if replied == 1 then
        if err ~= 0 then
            print("request failed, error " .. err)
        else
            local reply = GetCustomRequestReplyText(uid) or ""
            local agent = reply:match("\nUser%-Agent:%s*([^\r\n]*)") or reply:match("\nServer:%s*([^\r\n]*)") or "?"
            print("SIP status " .. status .. ", agent: " .. agent)
        end
        done = true
        break
    end
end
if not done then print("no reply") end
DeleteCustomRequest(uid)
ClearCustomRequests()
)lua";

const char kScanNetwork[] = R"lua(-- Asks every address of a local network for OPTIONS and lists who
-- answers. It sends traffic to 254 hosts: run it only on a network
-- you are allowed to scan.
local prefix = "192.168.0."
local port = 5060
local headers = "Accept: application/sdp\r\nContent-Length: 0\r\n"

local pending = {}
for host = 1, 254 do
    local target = "sip:" .. prefix .. host .. ":" .. port
    local uid = SendCustomRequest(target, "OPTIONS", headers)
    if uid ~= nil and uid >= 0 then
        pending[uid] = target
    end
    if Sleep(10) ~= 0 then return end
end

for round = 1, 100 do
    if next(pending) == nil then break end
    if Sleep(400) ~= 0 then break end
    for uid, target in pairs(pending) do
        local replied, err, status = GetCustomRequestReply(uid)
        if replied == 1 then
            if err == 0 then
                local reply = GetCustomRequestReplyText(uid) or ""
                local agent = reply:match("\nUser%-Agent:%s*([^\r\n]*)") or reply:match("\nServer:%s*([^\r\n]*)") or "?"
                print(target .. ": SIP status " .. status .. ", agent: " .. agent)
            end
            DeleteCustomRequest(uid)
            pending[uid] = nil
        end
    end
end
ClearCustomRequests()
)lua";

const char kAnsweringBot[] =
    R"lua(-- An answering bot: answers, then plays numbered WAV files (greeting1.wav,
-- greeting2.wav, ...) one after another, letting the caller speak between
-- them: after each file it waits for speech and then for the silence
-- that follows.

-- An audio error (the end of a played file counts as one) must not end the call.
UpdateSettings([[{"Calls":{"DisconnectCallOnAudioError":false}}]])

Answer()
SwitchAudioSource("nullaudio", "")

local speechLevel = 30      -- received level that counts as speech
local silenceMs = 1500      -- silence that ends the caller's turn

local function waitForFileEnd()
    local errors = GetAudioErrorCount()
    while GetAudioErrorCount() == errors do
        if Sleep(100) ~= 0 or GetCallState() == 0 then return false end
    end
    return true
end

local function waitForSpeechThenSilence()
    local average = 0
    local spoke = false
    local quiet = 0
    while true do
        if Sleep(50) ~= 0 or GetCallState() == 0 then return false end
        -- smoothed received level
        average = average * 0.8 + GetAudioRxSignalLevel() * 0.2
        if average > speechLevel then
            spoke = true
            quiet = 0
        elseif spoke then
            quiet = quiet + 50
            if quiet >= silenceMs then return true end
        end
    end
end

for i = 1, 9 do
    SwitchAudioSource("aufile", "greeting" .. i .. ".wav")
    if not waitForFileEnd() then break end
    SwitchAudioSource("nullaudio", "")
    if not waitForSpeechThenSilence() then break end
end
Hangup()
)lua";

const char kTextMessages[] =
    R"lua(-- Sends ten numbered text messages at random intervals of 0.2 to 2 s.
local target = "100"    -- who gets the messages

math.randomseed(os.time())
for i = 1, 10 do
    SendTextMessage(target, "message " .. i, 1)
    if Sleep(math.random(200, 2000)) ~= 0 then break end
end
)lua";

} // namespace

const ScriptExample kScriptExamples[] = {
    {"Lua basics / cheatsheet", kCheatsheet},
    {"Beep", kBeep},
    {"Calling: loop", kCallingLoop},
    {"Call + DTMFs", kCallDtmf},
    {"Call to specified number (conference room) and enter code", kConferenceRoom},
    {"Count number of times script was executed", kRunCount},
    {"PlaySound", kPlaySound},
    {"Determining event type/id that triggered script", kSourceType},
    {"Determining current call state", kCallState},
    {"Send custom SIP request to single target", kCustomRequest},
    {"Scan local network (192.168.0.*:5060) with OPTIONS", kScanNetwork},
    {"Answering bot \"Greta\"", kAnsweringBot},
    {"Send text messages (SIP SIMPLE, instant messanging)", kTextMessages},
};

const size_t kScriptExampleCount = sizeof(kScriptExamples) / sizeof(kScriptExamples[0]);
