// The host callbacks of the plugins, the two queues the GUI thread drains
// and the plugins' tray-menu items.
#include "plugins/PhoneCallbacks.h"

#include "config/Log.h"
#include "config/ScopedLock.h"
#include "config/ScriptSource.h"
#include "plugins/PhoneInterface.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QThread>
#include <cstring>

namespace {

// Applies to each of the two queues: the entry that would be number 1001 is refused with -1.
constexpr size_t kQueueLimit = 1000;

AnsiString text(const char* s)
{
    return s ? AnsiString(s) : AnsiString();
}

bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Runs f on the GUI thread: at once when already there, else queued
// behind the calls this thread queued before, so keys keep their order.
template <class F> void onGui(F f)
{
    if (onGuiThread()) {
        f();
        return;
    }
    // Without an application object the call is dropped. A queued f can run after the plugin's
    // callback has returned, so it must hold copies and no pointers into the plugin's arguments.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

// Cuts the value to fit and zeroes the rest of the buffer, so the text is terminated: with size 4,
// "hello" leaves "hel" and one zero byte; with size 8, "abc" is followed by five.
void copyOut(const AnsiString& value, char* buf, int size)
{
    if (!buf || size < 1)
        return;
    const size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, value.data(), n);
    std::memset(buf + n, 0, static_cast<size_t>(size) - n);
}

} // namespace

PhoneInterface::HostRegistration::HostRegistration(PhoneInterfaceHost& host) : host_(&host)
{
    registeredHost.store(host_);
}

PhoneInterface::HostRegistration::~HostRegistration()
{
    // Only its own: a registration made since stays.
    PhoneInterfaceHost* expected = host_;
    // If A registers and then B, the end of A changes nothing, as the exchange finds B; the end of
    // B leaves no host and does not bring A back. A failed exchange overwrites its first argument,
    // hence the local copy of host_.
    registeredHost.compare_exchange_strong(expected, nullptr);
}

void PhoneCallbacks::OnLog(void* /*cookie*/, const char* s)
{
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    LOG("%s", s ? s : "");
}

void PhoneCallbacks::OnConnectState(void* cookie, int state, const char* s)
{
    // The lock covers the check and both writes, and the cast comes after the check: until then
    // the cookie is just a pointer value that may belong to no plugin.
    std::lock_guard<std::mutex> lock(PhoneInterface::instancesLock);
    if (!PhoneInterface::IsValidCookie(cookie))
        return;
    auto* p = static_cast<PhoneInterface*>(cookie);
    p->connInfo.state = static_cast<uint8_t>(state);
    p->connInfo.text = text(s);
}

void PhoneCallbacks::OnKey(void* cookie, int key, int state)
{
    LOG("Phone: key %d, state %d\n", key, state);
    {
        // Held for the check alone: on the GUI thread onGui calls the host at once, and a plugin
        // callback made from there would lock this non-recursive mutex a second time.
        std::lock_guard<std::mutex> lock(PhoneInterface::instancesLock);
        if (!PhoneInterface::IsValidCookie(cookie))
            return;
    }
    // The host is looked up on the GUI thread: a key queued from a plugin
    // thread finds the host of the time it arrives, or none.
    onGui([key, state] {
        if (PhoneInterfaceHost* host = PhoneInterface::Host())
            host->PhoneKey(key, state);
    });
}

// The plugin gets the result directly, so a call from another thread is refused instead of queued.
// Returns -1 for a missing file name, -2 for an unknown cookie, -3 for the wrong thread or no
// host, else the host's own result.
int PhoneCallbacks::OnPagingTx(void* cookie, const char* target, const char* filename,
                               const char* codecname)
{
    if (!filename) {
        LOG("Phone: invalid argument for PagingTx, filename == NULL\n");
        return -1;
    }
    LOG("Phone: pagingTx, target = %s, filename = %s, codecname = %s\n", text(target).c_str(),
        filename, text(codecname).c_str());
    AnsiString name;
    {
        std::lock_guard<std::mutex> lock(PhoneInterface::instancesLock);
        if (!PhoneInterface::IsValidCookie(cookie))
            return -2;
        name = static_cast<PhoneInterface*>(cookie)->dllName;
    }
    if (!onGuiThread()) {
        LOG("Plugin [%s] error: PagingTx must be called from GUI/main thread!\n", name.c_str());
        return -3;
    }
    PhoneInterfaceHost* host = PhoneInterface::Host();
    if (!host)
        return -3;
    return host->PagingTx(text(target), filename, text(codecname));
}

void PhoneCallbacks::OnClearDial(void* cookie)
{
    LOG("Phone: ClearDial\n");
    {
        std::lock_guard<std::mutex> lock(PhoneInterface::instancesLock);
        if (!PhoneInterface::IsValidCookie(cookie))
            return;
    }
    // Takes its turn behind keys queued earlier from the same thread, so a clear does not overtake
    // them.
    onGui([] {
        if (PhoneInterfaceHost* host = PhoneInterface::Host())
            host->ClearDial();
    });
}

// The codes differ from those of OnPagingTx: -1 is an unknown cookie here, and -2 the wrong thread
// or no host.
int PhoneCallbacks::OnGetNumberDescription(void* cookie, const char* number, char* buf, int size)
{
    AnsiString name;
    {
        std::lock_guard<std::mutex> lock(PhoneInterface::instancesLock);
        if (!PhoneInterface::IsValidCookie(cookie))
            return -1;
        name = static_cast<PhoneInterface*>(cookie)->dllName;
    }
    if (!onGuiThread()) {
        LOG("Plugin [%s] error: GetNumberDescription must be called from GUI/main thread!\n",
            name.c_str());
        return -2;
    }
    PhoneInterfaceHost* host = PhoneInterface::Host();
    if (!host)
        return -2;
    return host->GetNumberDescription(text(number), buf, size);
}

// Leaves the calling function with -1 for an unknown cookie. The lock ends with the block, so the
// host or queue call after it runs unlocked and may lead back into these callbacks.
#define CHECK_COOKIE(cookie)                                                                       \
    do {                                                                                           \
        std::lock_guard<std::mutex> lock(PhoneInterface::instancesLock);                           \
        if (!PhoneInterface::IsValidCookie(cookie))                                                \
            return -1;                                                                             \
    } while (0)

int PhoneCallbacks::OnSetVariable(void* cookie, const char* name, const char* value)
{
    CHECK_COOKIE(cookie);
    PhoneInterfaceHost* host = PhoneInterface::Host();
    if (!host)
        return -2;
    return host->SetVariable(text(name), text(value));
}

int PhoneCallbacks::OnClearVariable(void* cookie, const char* name)
{
    CHECK_COOKIE(cookie);
    PhoneInterfaceHost* host = PhoneInterface::Host();
    if (!host)
        return -2;
    return host->ClearVariable(text(name));
}

int PhoneCallbacks::OnQueuePush(void* cookie, const char* name, const char* value)
{
    CHECK_COOKIE(cookie);
    PhoneInterfaceHost* host = PhoneInterface::Host();
    if (!host)
        return -2;
    host->QueuePush(text(name), text(value));
    return 0;
}

int PhoneCallbacks::OnQueuePop(void* cookie, const char* name, char* buf, int size)
{
    CHECK_COOKIE(cookie);
    PhoneInterfaceHost* host = PhoneInterface::Host();
    if (!host)
        return -2;
    AnsiString value;
    const int res = host->QueuePop(text(name), value);
    // Any result but 0 empties the buffer, so the plugin does not read an old text as the popped
    // value.
    copyOut(res == 0 ? value : AnsiString(), buf, size);
    return res;
}

int PhoneCallbacks::OnQueueClear(void* cookie, const char* name)
{
    CHECK_COOKIE(cookie);
    PhoneInterfaceHost* host = PhoneInterface::Host();
    if (!host)
        return -2;
    return host->QueueClear(text(name));
}

int PhoneCallbacks::OnQueueGetSize(void* cookie, const char* name)
{
    CHECK_COOKIE(cookie);
    PhoneInterfaceHost* host = PhoneInterface::Host();
    if (!host)
        return -2;
    return host->QueueGetSize(text(name));
}

// Accepted without a host too: the text waits in the queue until it is polled. -1 stands for an
// unknown cookie or a full queue.
int PhoneCallbacks::OnRunScriptAsync(void* cookie, const char* script)
{
    CHECK_COOKIE(cookie);
    return PhoneInterface::QueueRunScript(text(script));
}

int PhoneCallbacks::OnSetAppStatus(void* cookie, const char* id, int priority, const char* s)
{
    CHECK_COOKIE(cookie);
    return PhoneInterface::QueueAppStatus(text(id), priority, text(s));
}

#undef CHECK_COOKIE

// A new item is recorded twice: in trayItems, where a click finds its callback, and in the
// plugin's own list, from which RemoveTrayItems takes it down. The item itself is the handle the
// plugin gets back.
void* PhoneCallbacks::OnAddTrayMenuItem(void* cookie, void* parent, const char* caption,
                                        CALLBACK_TRAY_MENU_CLICK onClick, void* data)
{
    AnsiString name;
    {
        std::lock_guard<std::mutex> lock(PhoneInterface::instancesLock);
        if (!PhoneInterface::IsValidCookie(cookie))
            return nullptr;
        name = static_cast<PhoneInterface*>(cookie)->dllName;
    }
    if (!onGuiThread()) {
        LOG("Plugin [%s] error: AddTrayMenuItem must be called from GUI/main thread, e.g. inside "
            "of Connect()!\n",
            name.c_str());
        return nullptr;
    }
    if (parent) {
        LOG("Cascaded menu is not implemented yet!\n");
        return nullptr;
    }
    PhoneInterfaceHost* host = PhoneInterface::Host();
    QMenu* menu = host ? host->TrayMenu() : nullptr;
    if (!menu)
        return nullptr;
    // Shown as given: a menu text takes "&" as the mark of its access key.
    QString shown = QString::fromUtf8(text(caption).c_str());
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    auto* item = new QAction(shown, menu);
    QObject::connect(item, &QAction::triggered, item, [item] { OnTrayMenuItemClick(item); });
    // New items go in front of the menu's last entry, which keeps its place at the end: in a menu
    // holding just Quit, adding A and then B gives A, B, Quit.
    const QList<QAction*> actions = menu->actions();
    if (actions.isEmpty())
        menu->addAction(item);
    else
        menu->insertAction(actions.back(), item);
    PhoneInterface::trayItems[item] = {onClick, data};
    static_cast<PhoneInterface*>(cookie)->trayItemsOwn.push_back(item);
    return item;
}

void PhoneCallbacks::OnTrayMenuItemClick(QAction* item)
{
    auto it = PhoneInterface::trayItems.find(item);
    if (it == PhoneInterface::trayItems.end() || !it->second.callback)
        return;
    // A copy, as the callback may change trayItems and a reference into the map could then be
    // gone.
    const PhoneInterface::TrayMenuItemEntry entry = it->second;
    PhoneInterface::HostCall call;
    entry.callback(entry.data);
}

// The map entry goes before the item is deleted, as the pointer is its key and a later action
// could get the same address. Without a menu the items are still deleted.
void PhoneInterface::RemoveTrayItems(PhoneInterface& plugin)
{
    PhoneInterfaceHost* host = Host();
    for (QAction* item : plugin.trayItemsOwn) {
        trayItems.erase(item);
        if (QMenu* menu = host ? host->TrayMenu() : nullptr)
            menu->removeAction(item);
        delete item;
    }
    plugin.trayItemsOwn.clear();
}

int PhoneInterface::QueueRunScript(const AnsiString& s)
{
    {
        ScopedLock<Mutex> lock(scriptQueueMutex);
        if (scriptQueue.size() >= kQueueLimit)
            return -1;
        scriptQueue.push_back(s);
    }
    // Woken after the lock is released, so a poll started by it does not wait for this thread.
    // Without a host the entry stays queued and the result is still 0.
    if (PhoneInterfaceHost* host = Host())
        host->WakePoll();
    return 0;
}

int PhoneInterface::QueueAppStatus(const AnsiString& id, int priority, const AnsiString& s)
{
    {
        ScopedLock<Mutex> lock(statusQueueMutex);
        if (statusQueue.size() >= kQueueLimit)
            return -1;
        statusQueue.push_back({id, priority, s});
    }
    if (PhoneInterfaceHost* host = Host())
        host->WakePoll();
    return 0;
}

// The script runs after the lock is released: a plugin thread queueing
// the next text never waits for a running script.
void PhoneInterface::PollRunScript()
{
    AnsiString s;
    {
        ScopedLock<Mutex> lock(scriptQueueMutex);
        if (scriptQueue.empty())
            return;
        s = std::move(scriptQueue.front());
        scriptQueue.pop_front();
    }
    if (PhoneInterfaceHost* host = Host()) {
        bool breakRequest = false;
        bool handled = true;
        host->RunScript(SCRIPT_SRC_PLUGIN, -1, s, &breakRequest, &handled);
    }
}

void PhoneInterface::PollAppStatus()
{
    AppStatusEntry e;
    {
        ScopedLock<Mutex> lock(statusQueueMutex);
        if (statusQueue.empty())
            return;
        e = std::move(statusQueue.front());
        statusQueue.pop_front();
    }
    if (PhoneInterfaceHost* host = Host())
        host->SetAppStatus(e.id, e.priority, e.text);
}

// Handles at most one script and one status per call: three queued scripts need three calls, and
// HasPending tells whether another is due.
void PhoneInterface::Poll()
{
    PollRunScript();
    PollAppStatus();
}

// The two locks are taken one after the other, not together, and other threads may queue in
// between, so the answer is a hint to poll again and not a snapshot of both queues.
bool PhoneInterface::HasPending()
{
    {
        ScopedLock<Mutex> lock(scriptQueueMutex);
        if (!scriptQueue.empty())
            return true;
    }
    ScopedLock<Mutex> lock(statusQueueMutex);
    return !statusQueue.empty();
}
