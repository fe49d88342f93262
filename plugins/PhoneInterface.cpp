// Finding, loading and unloading plugins, and the host's broadcasts.
#include "plugins/PhoneInterface.h"

#include "config/Log.h"
#include "plugins/PhoneCallbacks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the keys of the instances map. Only the bytes A to Z change, whatever the locale, so UTF-8
// sequences pass through whole: "Desk.SO" becomes "desk.so".
AnsiString asciiLower(const AnsiString& s)
{
    AnsiString out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool endsWith(const AnsiString& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The length test comes first because s.size() - n is unsigned and would wrap for a name
    // shorter than the tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Compares names as they are written, without the folding of asciiLower, so two list entries that
// differ only in case count as different here although they share one key in the instances map.
bool listHolds(const std::list<PhoneConf>& conf, const AnsiString& name)
{
    return std::any_of(conf.begin(), conf.end(),
                       [&](const PhoneConf& c) { return c.dllName == name; });
}

// Gives null for an export the library lacks; callers test the pointer before using it.
template <class T> T symbol(void* lib, const char* name)
{
    return reinterpret_cast<T>(dlsym(lib, name));
}

void logLoaderMessage()
{
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* reason = dlerror();
    if (reason)
        LOG("%s\n", reason);
}

} // namespace

bool PhoneInterface::IsBareName(const AnsiString& name)
{
    // The explicit length 3 makes the NUL byte part of the forbidden set. A name with a NUL inside
    // would otherwise be cut short at c_str() and open a different file from the one named.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(AnsiString("/\\\0", 3)) == AnsiString::npos;
}

// Opens the file itself, checks what was opened and loads exactly that
// file, so that nothing can swap it between the check and the load. Only
// regular files of our own user that nobody else may write are loaded:
// a plugin runs with all of the program's rights. The descriptor stays
// open while the library is loaded: the loader knows a library by the
// name it was opened under, and "/proc/self/fd/N" must not name two.
void* PhoneInterface::OpenChecked(const AnsiString& path, const AnsiString& name, int& fdOut)
{
    fdOut = -1;
    // Non-blocking, so that opening a FIFO returns at once; it is refused
    // below. The loader opens the library anew through the descriptor's link.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        LOG("Failed to load %s library (error %d)\n", name.c_str(), errno);
        LOG("%s\n", std::strerror(errno));
        return nullptr;
    }
    struct stat st
    {
    };
    // Holds the reason of the first test that fails; null means that all passed. For the mode
    // test, 0755 passes, while 0775 is refused because the group write bit is set.
    const char* refused = nullptr;
    if (fstat(fd, &st) != 0)
        refused = "cannot read its file status";
    else if (!S_ISREG(st.st_mode))
        refused = "not a regular file";
    else if (st.st_uid != geteuid())
        refused = "owned by another user";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        refused = "writable by group or others";
    if (refused) {
        LOG("Failed to load %s library (error %d)\n", name.c_str(), 0);
        LOG("Refused: %s\n", refused);
        close(fd);
        return nullptr;
    }
    const AnsiString fdPath = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW resolves every function the library needs here, so a missing one fails the load
    // instead of a later call. RTLD_LOCAL keeps the equally named exports of several plugins from
    // being bound to one another.
    void* lib = dlopen(fdPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    const int err = lib ? 0 : errno;
    if (!lib) {
        LOG("Failed to load %s library (error %d)\n", name.c_str(), err);
        logLoaderMessage();
        close(fd);
        return nullptr;
    }
    // From here the caller owns both the handle and the descriptor, and must close the library
    // before the descriptor.
    fdOut = fd;
    return lib;
}

// Loads the library just long enough to ask for its interface version. Gives 0 and fills info, or
// leaves info alone and gives 1 when the file cannot be loaded, 2 when the describing export is
// missing and 3 for another version.
int PhoneInterface::TestDll(const AnsiString& name, DllInfo& info)
{
    int fd = -1;
    void* lib = OpenChecked(dllDir + name, name, fd);
    if (!lib)
        return 1;
    auto describe = symbol<pfGetPhoneInterfaceDescription>(lib, "GetPhoneInterfaceDescription");
    if (!describe) {
        LOG("Library %s DOES NOT look like a compatible plugin (GetPhoneInterfaceDescription() not "
            "found)\n",
            name.c_str());
        dlclose(lib);
        close(fd);
        return 2;
    }
    // Starts at 0.0, so a plugin that writes nothing into it fails the version test below.
    PhoneInterfaceDescription desc{0, 0};
    describe(&desc);
    dlclose(lib);
    close(fd);
    // Both numbers must match exactly: with 1.0 required, 1.1 is refused just as 0.9 is.
    if (desc.majorVersion != PHONE_INTERFACE_MAJOR || desc.minorVersion != PHONE_INTERFACE_MINOR) {
        LOG("Library %s has interface v.%d.%d instead of required %d.%d\n", name.c_str(),
            desc.majorVersion, desc.minorVersion, PHONE_INTERFACE_MAJOR, PHONE_INTERFACE_MINOR);
        return 3;
    }
    info.name = name;
    info.fileVersion.clear();
    info.interfaceMajor = desc.majorVersion;
    info.interfaceMinor = desc.minorVersion;
    return 0;
}

// Also sets the folder that Load takes plugins from, so it has to run before the first ApplyConfig
// that loads something.
void PhoneInterface::EnumerateDlls(const AnsiString& dir)
{
    LOG("Enumerating phone device dlls...\n");
    dllDir = dir;
    // TestDll and Load append the file name directly, so the folder must end in a slash.
    if (dllDir.empty() || dllDir.back() != '/')
        dllDir += '/';
    LOG("Directory: %s\n", dllDir.c_str());
    dlls.clear();

    std::vector<AnsiString> names;
    // A folder that cannot be opened leaves names empty, and with it the plugin list.
    if (DIR* d = opendir(dllDir.c_str())) {
        while (dirent* e = readdir(d)) {
            AnsiString n = e->d_name;
            if (endsWith(n, ".so") && IsBareName(n))
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order; sorting gives the same list for the same files each time.
    std::sort(names.begin(), names.end());
    for (const AnsiString& n : names) {
        DllInfo info;
        if (TestDll(n, info) != 0) {
            LOG("Library %s not loaded\n", n.c_str());
            continue;
        }
        LOG("Adding %s\n", n.c_str());
        dlls.push_back(info);
    }
}

void PhoneInterface::RefreshDllList()
{
    EnumerateDlls(dllDir);
}

// Enters the instance into the map before Load runs, because a plugin may call back from inside
// SetCallbacks and its cookie must already be found. An instance whose Load fails therefore still
// has to go through Retire.
PhoneInterface::PhoneInterface(const AnsiString& name) : dllName(name)
{
    LOG("Creating object using %s\n", dllName.c_str());
    std::lock_guard<std::mutex> lock(instancesLock);
    instances[asciiLower(dllName)] = this;
}

PhoneInterface::~PhoneInterface()
{
    {
        std::lock_guard<std::mutex> lock(instancesLock);
        auto it = instances.find(asciiLower(dllName));
        // Retire has normally taken the entry out already, and the same name may since have been
        // loaded again; the comparison keeps the newer instance in the map.
        if (it != instances.end() && it->second == this)
            instances.erase(it);
    }
    // Tray items carry pointers to plugin code, so they go before the library is closed.
    RemoveTrayItems(*this);
    if (hInstance)
        dlclose(hInstance);
    if (fileFd >= 0)
        close(fileFd);
}

// Gives 0 when the plugin is ready for SetProfileDir and Connect, 1 when the name or file is
// refused or cannot be loaded, and 2 when a required export is missing.
int PhoneInterface::Load()
{
    if (!IsBareName(dllName)) {
        LOG("Plugin name %s is not a bare file name in the plugin folder\n", dllName.c_str());
        return 1;
    }
    hInstance = OpenChecked(dllDir + dllName, dllName, fileFd);
    if (!hInstance)
        return 1;
    void* lib = hInstance;
    dllGetPhoneSettings = symbol<pfGetPhoneSettings>(lib, "GetPhoneSettings");
    dllSavePhoneSettings = symbol<pfSavePhoneSettings>(lib, "SavePhoneSettings");
    dllSetCallbacks = symbol<pfSetCallbacks>(lib, "SetCallbacks");
    dllShowSettings = symbol<pfShowSettings>(lib, "ShowSettings");
    dllGetPhoneCapabilities = symbol<pfGetPhoneCapabilities>(lib, "GetPhoneCapabilities");
    dllConnect = symbol<pfConnect>(lib, "Connect");
    dllDisconnect = symbol<pfDisconnect>(lib, "Disconnect");
    dllSetRegistrationState = symbol<pfSetRegistrationState>(lib, "SetRegistrationState");
    dllSetCallState = symbol<pfSetCallState>(lib, "SetCallState");
    dllRing = symbol<pfRing>(lib, "Ring");
    dllSendMessageText = symbol<pfSendMessageText>(lib, "SendMessageText");
    dllSetPagingTxCallback = symbol<pfSetPagingTxCallback>(lib, "SetPagingTxCallback");
    dllSetClearDialCallback = symbol<pfSetClearDialCallback>(lib, "SetClearDialCallback");
    dllSetGetNumberDescriptionCallback =
        symbol<pfSetGetNumberDescriptionCallback>(lib, "SetGetNumberDescriptionCallback");
    dllSetSetVariableCallback = symbol<pfSetSetVariableCallback>(lib, "SetSetVariableCallback");
    dllSetClearVariableCallback =
        symbol<pfSetClearVariableCallback>(lib, "SetClearVariableCallback");
    dllSetQueuePushCallback = symbol<pfSetQueuePushCallback>(lib, "SetQueuePushCallback");
    dllSetQueuePopCallback = symbol<pfSetQueuePopCallback>(lib, "SetQueuePopCallback");
    dllSetQueueClearCallback = symbol<pfSetQueueClearCallback>(lib, "SetQueueClearCallback");
    dllSetQueueGetSizeCallback = symbol<pfSetQueueGetSizeCallback>(lib, "SetQueueGetSizeCallback");
    dllSetAudioError = symbol<pfSetAudioError>(lib, "SetAudioError");
    dllSetProfileDir = symbol<pfSetProfileDir>(lib, "SetProfileDir");
    dllSetRunScriptAsyncCallback =
        symbol<pfSetRunScriptAsyncCallback>(lib, "SetRunScriptAsyncCallback");
    dllSetAddTrayMenuItemCallback =
        symbol<pfSetAddTrayMenuItemCallback>(lib, "SetAddTrayMenuItemCallback");
    // Needed only to hand over one callback below, so it is not kept as a member.
    auto setAppStatus = symbol<pfSetCallbackSetAppStatus>(lib, "SetCallbackSetAppStatus");

    if (!dllSetCallbacks || !dllShowSettings || !dllGetPhoneCapabilities || !dllConnect ||
        !dllDisconnect) {
        LOG("Dll load failed. Some of the required functions are missing\n");
        dlclose(hInstance);
        // Null and -1 keep the destructor from closing the library and the descriptor a second
        // time.
        hInstance = nullptr;
        close(fileFd);
        fileFd = -1;
        dllDisconnect = nullptr;
        return 2;
    }

    // From this call on the plugin may call back, with this object's address as its cookie.
    dllSetCallbacks(this, PhoneCallbacks::OnLog, PhoneCallbacks::OnConnectState,
                    PhoneCallbacks::OnKey);
    capabilities.word0 = 0;
    dllGetPhoneCapabilities(&capabilities);
    if (dllSetPagingTxCallback)
        dllSetPagingTxCallback(PhoneCallbacks::OnPagingTx);
    if (dllSetClearDialCallback)
        dllSetClearDialCallback(PhoneCallbacks::OnClearDial);
    if (dllSetGetNumberDescriptionCallback)
        dllSetGetNumberDescriptionCallback(PhoneCallbacks::OnGetNumberDescription);
    if (dllSetSetVariableCallback)
        dllSetSetVariableCallback(PhoneCallbacks::OnSetVariable);
    if (dllSetClearVariableCallback)
        dllSetClearVariableCallback(PhoneCallbacks::OnClearVariable);
    if (dllSetQueuePushCallback)
        dllSetQueuePushCallback(PhoneCallbacks::OnQueuePush);
    if (dllSetQueuePopCallback)
        dllSetQueuePopCallback(PhoneCallbacks::OnQueuePop);
    if (dllSetQueueClearCallback)
        dllSetQueueClearCallback(PhoneCallbacks::OnQueueClear);
    if (dllSetQueueGetSizeCallback)
        dllSetQueueGetSizeCallback(PhoneCallbacks::OnQueueGetSize);
    if (dllSetRunScriptAsyncCallback)
        dllSetRunScriptAsyncCallback(PhoneCallbacks::OnRunScriptAsync);
    if (dllSetAddTrayMenuItemCallback)
        dllSetAddTrayMenuItemCallback(PhoneCallbacks::OnAddTrayMenuItem);
    if (setAppStatus)
        setAppStatus(PhoneCallbacks::OnSetAppStatus);
    // Without this export the settings keep their initial ring = 1.
    if (dllGetPhoneSettings)
        dllGetPhoneSettings(&settings);
    return 0;
}

void PhoneInterface::Connect()
{
    if (dllConnect)
        dllConnect();
}

void PhoneInterface::Disconnect()
{
    // Items go first, so none is left to be clicked for a plugin that has stopped. The destructor
    // repeats this for instances that never got here, such as those whose Load failed.
    RemoveTrayItems(*this);
    if (dllDisconnect)
        dllDisconnect();
}

int PhoneInterface::SetProfileDir(const AnsiString& dir)
{
    if (!dllSetProfileDir)
        return -1;
    dllSetProfileDir(dir.c_str());
    return 0;
}

// A loaded plugin may report a key from inside any call made here; the
// script its handler starts may apply another list at once (PluginEnable,
// a settings apply). So the lists are walked as copies, the list applied
// last is the target from the start (a nested apply compares with it and
// the walks below follow what it left), and unloaded instances are kept
// until the outermost call into a plugin has returned.
void PhoneInterface::ApplyConfig(const std::list<PhoneConf>& conf)
{
    // With a.so and b.so applied and b.so and c.so given, the first walk unloads a.so, b.so stays
    // untouched, and the second walk loads c.so.
    const std::list<PhoneConf> previous = phoneConf;
    const std::list<PhoneConf> next = conf;
    phoneConf = next;
    HostCall call;
    for (const PhoneConf& old : previous) {
        // The second test spares a plugin that a nested apply has put back on the list.
        if (listHolds(next, old.dllName) || listHolds(phoneConf, old.dllName))
            continue;
        auto it = instances.find(asciiLower(old.dllName));
        if (it == instances.end() || it->second->unloading)
            continue;
        PhoneInterface* p = it->second;
        // Set before Disconnect, so that a nested run neither disconnects the plugin again nor
        // reaches it by a broadcast.
        p->unloading = true;
        LOG("Unloading %s\n", p->dllName.c_str());
        p->Disconnect();
        Retire(p);
    }
    for (const PhoneConf& entry : next) {
        // Skips what was listed before, what a nested apply has dropped, and what is loaded under
        // the same folded name; a second instance would take over the first one's map entry.
        if (listHolds(previous, entry.dllName) || !listHolds(phoneConf, entry.dllName) ||
            instances.count(asciiLower(entry.dllName)))
            continue;
        auto* p = new PhoneInterface(entry.dllName);
        if (p->Load() != 0) {
            LOG("Error loading %s\n", entry.dllName.c_str());
            p->unloading = true;
            Retire(p);
            continue;
        }
        LOG("Loaded %s\n", entry.dllName.c_str());
        // Load and SetProfileDir both run plugin code, whose nested apply may have unloaded p. The
        // flag is therefore read again before each step; the object itself lives on until call
        // ends.
        if (!p->unloading)
            p->SetProfileDir(profileDir);
        if (!p->unloading)
            p->Connect();
    }
}

void PhoneInterface::CloseAll()
{
    HostCall call;
    // Takes the first entry afresh on each pass, since a nested run inside Disconnect may change
    // the map and leave an iterator dangling. Retire removes the entry, so the loop comes to an
    // end.
    while (!instances.empty()) {
        PhoneInterface* p = instances.begin()->second;
        // An instance already marked is being disconnected further up the stack; it is only taken
        // out of the map.
        if (!p->unloading) {
            p->unloading = true;
            p->Disconnect();
            if (p->dllSavePhoneSettings)
                p->dllSavePhoneSettings(&p->settings);
            LOG("Unloading %s\n", p->dllName.c_str());
        }
        Retire(p);
    }
    // With the list empty, a later ApplyConfig treats every entry as new and loads it again.
    phoneConf.clear();
}

void PhoneInterface::Retire(PhoneInterface* p)
{
    {
        // The lock covers the map change only. The destructor takes the same non-recursive mutex,
        // so deleting p inside this block would deadlock.
        std::lock_guard<std::mutex> lock(instancesLock);
        auto it = instances.find(asciiLower(p->dllName));
        // Retired already: by CloseAll while a nested apply was unloading it.
        if (it == instances.end() || it->second != p)
            return;
        instances.erase(it);
    }
    if (HostCall::depth > 0)
        retired.push_back(p);
    else
        delete p;
}

PhoneInterface::HostCall::~HostCall()
{
    // With two nested calls the inner end takes depth from 2 to 1 and frees nothing; the outer one
    // reaches 0 and destroys what both retired.
    if (--depth > 0)
        return;
    // Destroying runs no plugin code: nothing can retire more meanwhile.
    std::vector<PhoneInterface*> done;
    done.swap(retired);
    for (PhoneInterface* p : done)
        delete p;
}

std::vector<PhoneInterface*> PhoneInterface::LivePlugins()
{
    // Reads the map without the lock: only this thread changes it, and the lock is there for the
    // plugin threads that look into it.
    std::vector<PhoneInterface*> out;
    for (auto& [key, p] : instances)
        if (!p->unloading)
            out.push_back(p);
    return out;
}

template <class F> void PhoneInterface::ForEachLive(const F& f)
{
    HostCall call;
    // Walks a copy, so a nested run may change the map meanwhile. Pointers in the copy stay valid
    // because call delays destruction, and a plugin loaded by a nested run is not in it and misses
    // this broadcast.
    for (PhoneInterface* p : LivePlugins())
        if (!p->unloading)
            f(*p);
}

int PhoneInterface::UpdateRegistrationState(int state)
{
    ForEachLive([&](PhoneInterface& p) {
        if (p.dllSetRegistrationState)
            p.dllSetRegistrationState(state);
    });
    return 0;
}

int PhoneInterface::UpdateCallState(int state, const char* display)
{
    // The text may belong to what a nested run changes.
    const AnsiString text = display ? display : "";
    ForEachLive([&](PhoneInterface& p) {
        if (p.dllSetCallState)
            p.dllSetCallState(state, text.c_str());
    });
    return 0;
}

int PhoneInterface::UpdateRing(int state)
{
    ForEachLive([&](PhoneInterface& p) {
        // A plugin with ring 0 is still called, but with 0: state 1 arrives as 0 there and as 1
        // where ring is 1.
        if (p.dllRing)
            p.dllRing(p.settings.ring == 0 ? 0 : state);
    });
    return 0;
}

// No plugin export takes a paging state, so there is nothing to pass on.
int PhoneInterface::UpdatePagingTx(int /*active*/)
{
    return 0;
}

void PhoneInterface::UpdateAudioError()
{
    ForEachLive([&](PhoneInterface& p) {
        if (p.dllSetAudioError)
            p.dllSetAudioError();
    });
}

void PhoneInterface::UpdateProfileDir(const AnsiString& dir)
{
    // Kept for plugins loaded later, which ApplyConfig gives it before Connect.
    profileDir = dir;
    // The caller's string may change in a nested run, so every plugin gets this copy.
    const AnsiString given = dir;
    ForEachLive([&](PhoneInterface& p) { p.SetProfileDir(given); });
}

int PhoneInterface::SendMessageBuffer(const AnsiString& name, const AnsiString& text)
{
    auto it = instances.find(asciiLower(name));
    if (it == instances.end()) {
        LOG("SendMessageBuffer: DLL %s not found\n", name.c_str());
        return -1;
    }
    // Gives -1 as for an unknown name, but without a log line.
    if (it->second->unloading || !it->second->dllSendMessageText)
        return -1;
    const AnsiString message = text;
    HostCall call;
    // The plugin's own result is taken before call ends, and only after that may its library be
    // unloaded.
    return it->second->dllSendMessageText(message.c_str());
}

// Unlike LivePlugins, this includes an instance whose Disconnect is still running.
std::vector<AnsiString> PhoneInterface::LoadedNames()
{
    std::vector<AnsiString> out;
    std::lock_guard<std::mutex> lock(instancesLock);
    for (auto& [key, p] : instances)
        out.push_back(key);
    return out;
}

bool PhoneInterface::GetConnectionInfo(const AnsiString& name, int& state, AnsiString& text)
{
    // Plugin threads write the connection state under this lock, so state and text are copied
    // together while it is held. For an unknown name both outputs stay as they were.
    std::lock_guard<std::mutex> lock(instancesLock);
    auto it = instances.find(asciiLower(name));
    if (it == instances.end())
        return false;
    state = it->second->connInfo.state;
    text = it->second->connInfo.text;
    return true;
}

// The caller must hold instancesLock; it is not taken here. Only addresses are compared, so a
// stale cookie is never read through, and null matches nothing. A plugin's cookie still counts
// during its Disconnect and stops counting once Retire has removed the entry, even if the object
// is destroyed later.
bool PhoneInterface::IsValidCookie(const void* cookie)
{
    for (auto& [key, p] : instances)
        if (p == cookie)
            return true;
    return false;
}
