#pragma once

#include "config/Mutex.h"
#include "config/PhoneConf.h"
#include "platform/AnsiString.h"
#include "plugins/PhoneInterfaceHost.h"
#include "plugins/PhonePluginApi.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <vector>

class QAction;
class QMenu;

// One plugin file found in the plugin folder. Shared objects carry no
// version resource, so fileVersion stays empty.
struct DllInfo
{
    AnsiString name;
    AnsiString fileVersion;
    int interfaceMajor = 0;
    int interfaceMinor = 0;
};

// The host of telephone-device plugins: one instance per loaded plugin,
// the host's process-wide state as class statics. Everything runs on the
// GUI thread except the callbacks that PhonePluginApi.h allows on plugin
// threads; those check their cookie under the instances lock.
class PhoneInterface
{
  public:
    // Registers the main window's side for as long as the registration
    // lives (made before the first load, one at a time); its end clears
    // it, so no plugin callback reaches a window that is gone.
    class HostRegistration
    {
      public:
        explicit HostRegistration(PhoneInterfaceHost& host);
        ~HostRegistration();
        HostRegistration(const HostRegistration&) = delete;
        HostRegistration& operator=(const HostRegistration&) = delete;

      private:
        PhoneInterfaceHost* host_;
    };
    // The registered host; null for none.
    static PhoneInterfaceHost* Host() { return registeredHost.load(); }

    static void EnumerateDlls(const AnsiString& dir);
    static void RefreshDllList();
    static const std::vector<DllInfo>& GetDlls() { return dlls; }
    static const AnsiString& GetDllDir() { return dllDir; }
    static void UpdateProfileDir(const AnsiString& dir);
    static void ApplyConfig(const std::list<PhoneConf>& conf);
    static void CloseAll();

    static int UpdateRegistrationState(int state);
    static int UpdateCallState(int state, const char* display);
    static int UpdateRing(int state);
    static int UpdatePagingTx(int active);
    static void UpdateAudioError();
    static int SendMessageBuffer(const AnsiString& dllName, const AnsiString& text);

    // One queued plugin script, then one queued status text.
    static void Poll();
    // True while a script or status text waits for the poll.
    static bool HasPending();

    // Loaded plugins (lower-cased names, in key order) and one's last
    // reported connection state; for the settings window and tests.
    static std::vector<AnsiString> LoadedNames();
    static bool GetConnectionInfo(const AnsiString& dllName, int& state, AnsiString& text);

    // A plugin name must be a bare file name inside the plugin folder.
    static bool IsBareName(const AnsiString& name);

  private:
    friend struct PhoneCallbacks;

    explicit PhoneInterface(const AnsiString& dllName);
    ~PhoneInterface();
    PhoneInterface(const PhoneInterface&) = delete;
    PhoneInterface& operator=(const PhoneInterface&) = delete;

    int Load();
    void Connect();
    void Disconnect();
    int SetProfileDir(const AnsiString& dir);

    static int TestDll(const AnsiString& name, DllInfo& info);
    static void* OpenChecked(const AnsiString& path, const AnsiString& name, int& fd);
    static bool IsValidCookie(const void* cookie);
    static int QueueRunScript(const AnsiString& text);
    static int QueueAppStatus(const AnsiString& id, int priority, const AnsiString& text);
    static void PollRunScript();
    static void PollAppStatus();
    static void RemoveTrayItems(PhoneInterface& plugin);
    // Takes an instance out of the map; destroys it at once, or, while a
    // call into a plugin is on the stack, when the outermost one returns.
    static void Retire(PhoneInterface* plugin);
    // The instances in key order that are not being unloaded.
    static std::vector<PhoneInterface*> LivePlugins();
    // Broadcasts: f for each live instance in key order, on the GUI thread,
    // the only one that changes the map, inside one HostCall. A plugin
    // unloaded by an earlier one's nested run is passed over.
    template <class F> static void ForEachLive(const F& f);

    // Marks a call into plugin code on the GUI thread. A plugin may report
    // a key from inside such a call; its handler runs at once and may run a
    // script that unloads plugins (PluginEnable, a settings apply). Their
    // libraries stay loaded until the outermost call has returned, so no
    // walk of the host and no plugin's own code loses what it stands on.
    class HostCall
    {
      public:
        HostCall() { depth++; }
        ~HostCall();
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;

      private:
        static inline int depth = 0;
        friend class PhoneInterface;
    };

    AnsiString dllName;
    bool unloading = false; // Disconnect has begun; reached by no broadcast
    void* hInstance = nullptr;
    int fileFd = -1; // the loaded file, open while it is loaded
    pfGetPhoneSettings dllGetPhoneSettings = nullptr;
    pfSavePhoneSettings dllSavePhoneSettings = nullptr;
    pfSetCallbacks dllSetCallbacks = nullptr;
    pfShowSettings dllShowSettings = nullptr;
    pfGetPhoneCapabilities dllGetPhoneCapabilities = nullptr;
    pfConnect dllConnect = nullptr;
    pfDisconnect dllDisconnect = nullptr;
    pfSetRegistrationState dllSetRegistrationState = nullptr;
    pfSetCallState dllSetCallState = nullptr;
    pfRing dllRing = nullptr;
    pfSendMessageText dllSendMessageText = nullptr;
    pfSetPagingTxCallback dllSetPagingTxCallback = nullptr;
    pfSetClearDialCallback dllSetClearDialCallback = nullptr;
    pfSetGetNumberDescriptionCallback dllSetGetNumberDescriptionCallback = nullptr;
    pfSetSetVariableCallback dllSetSetVariableCallback = nullptr;
    pfSetClearVariableCallback dllSetClearVariableCallback = nullptr;
    pfSetQueuePushCallback dllSetQueuePushCallback = nullptr;
    pfSetQueuePopCallback dllSetQueuePopCallback = nullptr;
    pfSetQueueClearCallback dllSetQueueClearCallback = nullptr;
    pfSetQueueGetSizeCallback dllSetQueueGetSizeCallback = nullptr;
    pfSetAudioError dllSetAudioError = nullptr;
    pfSetProfileDir dllSetProfileDir = nullptr;
    pfSetRunScriptAsyncCallback dllSetRunScriptAsyncCallback = nullptr;
    pfSetAddTrayMenuItemCallback dllSetAddTrayMenuItemCallback = nullptr;

    struct ConnectionInfo
    {
        uint8_t state = 0;
        AnsiString text = "Not connected";
    } connInfo; // written under instancesLock
    PhoneSettings settings{1, 0};
    PhoneCapabilities capabilities{0, 0};
    std::list<QAction*> trayItemsOwn;

    struct TrayMenuItemEntry
    {
        CALLBACK_TRAY_MENU_CLICK callback = nullptr;
        void* data = nullptr;
    };
    struct AppStatusEntry
    {
        AnsiString id;
        int priority = 0;
        AnsiString text;
    };

    // Read by the callbacks plugin threads make.
    static inline std::atomic<PhoneInterfaceHost*> registeredHost{nullptr};
    static inline std::map<AnsiString, PhoneInterface*> instances;
    static inline std::vector<PhoneInterface*>
        retired; // unloaded, destroyed after the outermost HostCall
    static inline std::mutex instancesLock;
    static inline std::vector<DllInfo> dlls;
    static inline AnsiString dllDir;
    static inline std::list<PhoneConf> phoneConf;
    static inline AnsiString profileDir;
    static inline std::map<QAction*, TrayMenuItemEntry> trayItems;
    static inline std::deque<AnsiString> scriptQueue;
    static inline Mutex scriptQueueMutex;
    static inline std::deque<AppStatusEntry> statusQueue;
    static inline Mutex statusQueueMutex;
};
