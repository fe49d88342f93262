/*
 * Runs a fixed table of checks against the global settings, the audio device lists and the
 * engine's local address, and keeps the findings in one static list. Perform clears that list and
 * walks the table; a check that fires adds an item holding just the table index and a text. The
 * item's getters look level, name and description up again by that index, so the index is the only
 * link between a finding and its table row.
 */
#include "settings_ui/Troubleshooting.h"

#include "config/Settings.h"
#include "engine/ua/net.h"
#include "platform/qt/AudioDevicesList.h"

#include <algorithm>
#include <cstring>
#include <string>

extern "C" {
#include <re.h>
}

namespace Troubleshooting {

namespace {

using Check = bool (*)();

// One row of the fixed table. Its position is its identity, because a finding stores the index and
// not the row.
struct Entry
{
    int level;
    const char* name;
    const char* description;
    Check check; // null: the entry never fires
};

const UaConf& uaConf()
{
    return appSettings.uaConf;
}

// The rules on the account read the first one; without one they never fire.
const UaConf::Account* account0()
{
    const std::vector<UaConf::Account>& accounts = uaConf().accounts;
    return accounts.empty() ? nullptr : &accounts.front();
}

// A PortAudio list counts as missing with one name as well as with none; a
// wave list only when empty. Any other module is not looked at.
bool missingDevice(const char* module, bool out)
{
    AudioDevicesList& lists = AudioDevicesList::Instance();
    // Refreshed before the module is looked at, so one Perform run refreshes the lists twice, once
    // for input and once for output.
    lists.Refresh();
    if (strcmp(module, "portaudio") == 0)
        return (out ? lists.portaudioOut : lists.portaudioIn).size() <= 1;
    if (strcmp(module, "winwave") == 0 || strcmp(module, "winwave2") == 0)
        return (out ? lists.winwaveOut : lists.winwaveIn).empty();
    return false;
}

bool noAudioInput()
{
    return missingDevice(uaConf().audioCfgSrc.mod, false);
}

bool noAudioOutput()
{
    return missingDevice(uaConf().audioCfgPlay.mod, true);
}

// The engine's local address as text, when the engine has one and the
// address binds to every interface without a configured one. The engine
// thread rewrites its record, so only its copy is read.
bool unboundEngineAddress(std::string& text)
{
    if (!uaConf().ifName.empty() || uaConf().localAddress.compare(0, 7, "0.0.0.0") != 0)
        return false;
    struct sa laddr;
    if (net_laddr_get(AF_INET, &laddr) != 0)
        return false;
    char buf[65];
    if (sa_ntop(&laddr, buf, sizeof(buf)) != 0)
        return false;
    text = buf;
    return true;
}

bool virtualBoxAddress()
{
    std::string text;
    return unboundEngineAddress(text) && text == "192.168.56.1";
}

bool linkLocalAddress()
{
    std::string text;
    // Eight characters cover the two fixed octets with their dots, so 169.254.x.y matches for
    // every x and y.
    return unboundEngineAddress(text) && text.compare(0, 8, "169.254.") == 0;
}

bool hasCodec(const UaConf::Account& a, const char* codec)
{
    // Whole strings are compared, so name, rate and channel count must all agree, and case counts:
    // "pcmu/8000/1" does not match "PCMU/8000/1".
    return std::find(a.audio_codecs.begin(), a.audio_codecs.end(), codec) != a.audio_codecs.end();
}

bool hasG711(const UaConf::Account& a)
{
    return hasCodec(a, "PCMU/8000/1") || hasCodec(a, "PCMA/8000/1");
}

bool unusualPtime()
{
    const UaConf::Account* a = account0();
    return a && a->ptime != 20;
}

bool popularCodecsDisabled()
{
    const UaConf::Account* a = account0();
    // An account with an empty codec list fires this check as well as noCodecs.
    return a && !hasG711(*a);
}

bool noRegistration()
{
    const UaConf::Account* a = account0();
    // A negative expiry counts as no registration, just like zero.
    return a && a->reg_expires <= 0;
}

bool noLocalPort()
{
    return noRegistration() && uaConf().localAddress.find(':') == std::string::npos;
}

bool preprocessingEnabled()
{
    return uaConf().audioPreprocTx.enabled;
}

bool noCodecs()
{
    const UaConf::Account* a = account0();
    return a && a->audio_codecs.empty();
}

bool tooManyCodecs()
{
    const UaConf::Account* a = account0();
    // Ten codecs still pass; the eleventh makes the check fire.
    return a && a->audio_codecs.size() > 10;
}

bool g711WithUnusualPtime()
{
    const UaConf::Account* a = account0();
    // With PCMU enabled and a ptime of 30 this fires together with unusualPtime; without a G.711
    // codec only unusualPtime does.
    return a && hasG711(*a) && a->ptime != 20;
}

// Row order is the order of the findings, and the row number is the index given to AddItem, so
// inserting a row shifts the indexes after it. kEntryCount has to change along with the rows: too
// many rows do not compile, too few leave empty rows with null names at the end.
const Entry kEntries[kEntryCount] = {
    {kLevelWarning, "No audio input device", "", noAudioInput},
    {kLevelWarning, "No audio output device", "", noAudioOutput},
    {kLevelWarning, "Missing wave file for audio input",
     "Audio file specified as input device does not exist.", nullptr},
    {kLevelWarning, "Incorrect wav file format", "Invalid file format for input device.", nullptr},
    {kLevelWarning, "Binding to VirtualBox network adapter",
     "Local address seems to be the address of VirtualBox network adapter.\n"
     "It is very likely that this configuration would not be usable, e.g. would not allow "
     "registering to server.\n"
     "You may/should bind to other network interface by entering local address or network "
     "adapter GUID in \"Network\" settings tab.",
     virtualBoxAddress},
    {kLevelWarning, "Binding to network adapter with automatic private IP address",
     "Local address seems to be Windows' automatic private IP address.\n"
     "It is very likely that this configuration would not be usable, e.g. would not allow "
     "registering to server.\n"
     "You may/should bind to other network interface by entering local address or network "
     "adapter GUID in \"Network\" settings tab.If this is correct interface - make sure "
     "ethernet cable is connected / DHCP server is working.",
     linkLocalAddress},
    {kLevelWarning, "Invalid frame ptime",
     "Selected RTP ptime may not work well with specified codec(s), exceeding network MTU.",
     nullptr},
    {kLevelInformation, "Selected ptime is different then commonly used 20ms.",
     "Ptime other than 20ms with commonly used codecs may cause interoperability problems.",
     unusualPtime},
    {kLevelInformation, "Popular codecs are disabled",
     "Note: popular/commonly used codecs (G.711a, G.711u) are not enabled.", popularCodecsDisabled},
    {kLevelInformation, "No registration",
     "Note: registration is not enabled (registration expires value is set to zero in account "
     "configuration).",
     noRegistration},
    {kLevelInformation, "No local port assigned",
     "Softphone is configured without registration but local port is not assigned.\n"
     "You most likely won't be able to receive calls with this configuration.",
     noLocalPort},
    {kLevelWarning, "Speex preprocessing enabled",
     "Audio preprocessing function may be unstable (rare crashes related to this functions "
     "were reported), it is for test purposes only.",
     preprocessingEnabled},
    {kLevelWarning, "No codecs enabled", "List of enabled codecs is empty.", noCodecs},
    {kLevelWarning, "List of enabled codecs might be too long",
     "Having too many codecs activated might cause problems with UDP message fragmentation.",
     tooManyCodecs},
    {kLevelWarning, "Packetization time (ptime) other than 20 ms for PCMU/PCMA",
     "For PCMU/PCMA (G.711u/a) codecs 20 ms packetization time is recommended for "
     "compatibility reasons.",
     g711WithUnusualPtime},
};

// The one findings list, created on first use; Perform and AddItem change it and GetItems hands
// out a reference to it.
std::vector<Item>& items()
{
    static std::vector<Item> list;
    return list;
}

const Entry* entryOf(int index)
{
    return index >= 0 && index < kEntryCount ? &kEntries[index] : nullptr;
}

} // namespace

int Item::GetLevel() const
{
    const Entry* e = entryOf(index);
    return e ? e->level : kLevelNone;
}

const char* Item::GetName() const
{
    const Entry* e = entryOf(index);
    return e ? e->name : "???";
}

const char* Item::GetDescription() const
{
    const Entry* e = entryOf(index);
    return e ? e->description : "???";
}

void Perform()
{
    items().clear();
    for (int i = 0; i < kEntryCount; i++) {
        // The null test must come first, because rows without a check have nothing to call; such
        // rows enter the list only through a direct AddItem.
        if (kEntries[i].check && kEntries[i].check())
            AddItem(i, "");
    }
}

void AddItem(int index, const AnsiString& text)
{
    Item item;
    item.index = index;
    item.text = text;
    items().push_back(item);
}

const std::vector<Item>& GetItems()
{
    // Callers see the live list, not a snapshot: the next Perform or AddItem changes it and may
    // invalidate pointers to its items.
    return items();
}

} // namespace Troubleshooting
