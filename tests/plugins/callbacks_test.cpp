// The callbacks plugins make, from the GUI thread and from threads of
// their own: cookie checks, buffer rules, the script and status queues,
// the GUI-only callbacks and the tray items.
#include "plugins/PhoneCallbacks.h"
#include "scripting/ScriptQueues.h"
#include "scripting/ScriptVariables.h"
#include "tests/plugins/PluginFixture.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <set>

namespace {

// Puts the built sample plugin in the folder and scans it, but loads nothing: a test registers the
// host first, if it wants one, and then loads with Apply, because the plugin adds its tray items
// while connecting. Send hands the plugin a text command that makes it call back, and on the GUI
// thread gives that callback's result. A "t:" in front has the plugin call from a thread of its
// own, "T:" from two.
class PhoneCallbacksTest : public PluginFixture
{
  protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        AddPlugin("sample");
        Scan();
    }

    // The pointer the host gave the plugin in SetCallbacks, read back from the first such line of
    // its trace, or null if there is none. With it a test can make callbacks itself after the
    // plugin is gone.
    void* Cookie()
    {
        for (const auto& l : Trace("sample.so")) {
            void* p = nullptr;
            if (std::sscanf(l.c_str(), "SetCallbacks %p", &p) == 1)
                return p;
        }
        return nullptr;
    }
};

struct NoHandlerCase
{
    const char* command;
    int result;
};

} // namespace

TEST_F(PhoneCallbacksTest, WithoutHandlersEachCallbackGivesItsNoHandlerResult)
{
    // Loaded without UseHost, so no host is there. Paging has codes of its own: -3 for no host,
    // and -1 for a null file name, which is checked before the host.
    Apply({"sample.so"});
    const NoHandlerCase cases[] = {
        {"var a b", -2},    {"clearvar a", -2},
        {"push q v", -2},   {"pop q 8", -2},
        {"qclear q", -2},   {"qsize q", -2},
        {"desc 123 8", -2}, {"paging 127.0.0.1:4000 a.wav PCMU", -3},
        {"pagingnull", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Send(c.command), c.result) << c.command;
    EXPECT_TRUE(Logged("Phone: invalid argument for PagingTx, filename == NULL\n"));
    EXPECT_TRUE(
        Logged("Phone: pagingTx, target = 127.0.0.1:4000, filename = a.wav, codecname = PCMU\n"));
}

TEST_F(PhoneCallbacksTest, StoresAreReachedAndPopFollowsTheBufferRules)
{
    UseHost();
    Apply({"sample.so"});
    EXPECT_EQ(Send("var plugvar hello world"), 0);
    bool isSet = false;
    EXPECT_EQ(ScriptVariables::Get("plugvar", isSet), "hello world");
    EXPECT_EQ(Send("clearvar plugvar"), 0);
    ScriptVariables::Get("plugvar", isSet);
    EXPECT_FALSE(isSet);

    // The plugin's 64-byte buffer starts as 'x'; the trace shows what the
    // host wrote (cut at the first NUL).
    EXPECT_EQ(Send("push pq hello"), 0);
    EXPECT_EQ(Send("push pq world"), 0);
    EXPECT_EQ(Send("qsize pq"), 2);
    // The size counts the closing NUL, so 3 leaves room for "he". The value is still taken off the
    // queue whole: the cut "llo" is lost and the next pop takes "world".
    EXPECT_EQ(Send("pop pq 3"), 0);
    EXPECT_TRUE(TraceHas("sample.so", "Pop 0 [he]"));
    EXPECT_EQ(Send("pop pq 0"), 0); // popped, but the buffer is left alone
    EXPECT_TRUE(TraceHas("sample.so", "Pop 0 [" + std::string(63, 'x') + "]"));
    EXPECT_EQ(Send("pop pq 1"), -2); // empty now: the empty text
    EXPECT_TRUE(TraceHas("sample.so", "Pop -2 []"));
    // A queue that was never pushed to gives -1, an emptied one -2; both write the empty text.
    EXPECT_EQ(Send("pop nosuchqueue 8"), -1);
    EXPECT_TRUE(TraceHas("sample.so", "Pop -1 []"));
    // Popping it empty didn't remove the queue, so the first clear still finds it; the second
    // doesn't.
    EXPECT_EQ(Send("qclear pq"), 0);
    EXPECT_EQ(Send("qclear pq"), -1);
}

TEST_F(PhoneCallbacksTest, AnUnloadedPluginsCookieIsInvalid)
{
    // A menu is there, so the null item expected below doesn't come from a missing one.
    host.trayMenu = new QMenu;
    UseHost();
    Apply({"sample.so"});
    void* cookie = Cookie();
    ASSERT_NE(cookie, nullptr);
    // An empty configuration unloads the plugin. The cookie keeps its old value, so the callbacks
    // must find it unknown without reading what it points to.
    Apply({});
    char buf[4] = {'k', 'k', 'k', 'k'};
    EXPECT_EQ(PhoneCallbacks::OnSetVariable(cookie, "a", "b"), -1);
    EXPECT_EQ(PhoneCallbacks::OnQueuePop(cookie, "a", buf, 4), -1);
    EXPECT_EQ(std::string(buf, 4), "kkkk");
    EXPECT_EQ(PhoneCallbacks::OnGetNumberDescription(cookie, "1", buf, 4), -1);
    // Paging answers -2 to a bad cookie, as -1 stands for a null file name.
    EXPECT_EQ(PhoneCallbacks::OnPagingTx(cookie, "", "a.wav", ""), -2);
    EXPECT_EQ(PhoneCallbacks::OnRunScriptAsync(cookie, "x"), -1);
    EXPECT_EQ(PhoneCallbacks::OnSetAppStatus(cookie, "id", 0, "x"), -1);
    EXPECT_EQ(PhoneCallbacks::OnAddTrayMenuItem(cookie, nullptr, "x", nullptr, nullptr), nullptr);
    PhoneCallbacks::OnConnectState(cookie, 5, "gone"); // must not touch freed memory (ASan)
    EXPECT_FALSE(PhoneInterface::HasPending());
    delete host.trayMenu;
}

TEST_F(PhoneCallbacksTest, ScriptQueueHoldsAThousandAndRunsOnePerPollOldestFirst)
{
    std::vector<std::pair<int, AnsiString>> ran;
    host.onRunScript = [&](int src, int id, const AnsiString& text, bool* brk, bool* handled) {
        EXPECT_FALSE(*brk);
        EXPECT_TRUE(*handled);
        EXPECT_EQ(id, -1);
        ran.emplace_back(src, text);
    };
    UseHost();
    Apply({"sample.so"});
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(Send("script s" + std::to_string(i)), 0) << i;
    // The newest is refused, not the oldest pushed out: s0 runs first below, and the full run ends
    // at s999 after 1000.
    EXPECT_EQ(Send("script overflow"), -1);
    PhoneInterface::Poll();
    PhoneInterface::Poll();
    PhoneInterface::Poll();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0], (std::pair<int, AnsiString>{11, "s0"}));
    EXPECT_EQ(ran[1].second, "s1");
    EXPECT_EQ(ran[2].second, "s2");
    while (PhoneInterface::HasPending())
        PhoneInterface::Poll();
    EXPECT_EQ(ran.size(), 1000u);
    EXPECT_EQ(ran.back().second, "s999");
}

TEST_F(PhoneCallbacksTest, StatusTextsAreAppliedOnePerPollAndWakeThePoll)
{
    std::vector<std::tuple<AnsiString, int, AnsiString>> applied;
    host.onAppStatus = [&](const AnsiString& id, int prio, const AnsiString& t) {
        applied.emplace_back(id, prio, t);
    };
    UseHost();
    Apply({"sample.so"});
    EXPECT_EQ(Send("status dev 3 Handset ready"), 0);
    // No text after the priority: the empty text is still queued and applied, and the waiting
    // entry with the same id is not replaced.
    EXPECT_EQ(Send("status dev 3"), 0);
    EXPECT_EQ(host.wakes, 2);
    EXPECT_TRUE(PhoneInterface::HasPending());
    PhoneInterface::Poll();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_tuple(AnsiString("dev"), 3, AnsiString("Handset ready")));
    PhoneInterface::Poll();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(std::get<2>(applied[1]), "");
    EXPECT_FALSE(PhoneInterface::HasPending());
}

// The script runs with the queue's lock released: a plugin thread that
// queues the next text meanwhile returns at once (a held lock would hang
// this test).
TEST_F(PhoneCallbacksTest, AThreadQueuesAScriptWhileOneRuns)
{
    std::vector<AnsiString> ran;
    // Runs inside Poll on the GUI thread. The send makes a plugin thread queue "second" before
    // "first" has ended.
    host.onRunScript = [&](int, int, const AnsiString& text, bool*, bool*) {
        ran.push_back(text);
        if (text == "first") {
            EXPECT_EQ(Send("t:script second"), 0);
        }
    };
    UseHost();
    Apply({"sample.so"});
    ASSERT_EQ(Send("script first"), 0);
    PhoneInterface::Poll();
    EXPECT_TRUE(TraceHas("sample.so", "Thread script second -> 0"));
    // "second" was queued during the first poll but waits for this one, as a poll runs one script.
    PhoneInterface::Poll();
    EXPECT_EQ(ran, (std::vector<AnsiString>{"first", "second"}));
}

TEST_F(PhoneCallbacksTest, QueueValuesFromTwoPluginThreadsArriveOnceEach)
{
    UseHost();
    Apply({"sample.so"});
    ScriptQueues::Clear("twothreads");
    // Two threads push 500 values each, and both must be done when Send returns, as the size is
    // checked straight away.
    EXPECT_EQ(Send("T:pushmany twothreads 500"), 0);
    EXPECT_EQ(ScriptQueues::GetSize("twothreads"), 1000);
    std::set<AnsiString> seen;
    AnsiString v;
    // insert gives false for a value seen before, so 1000 distinct values mean none was lost and
    // none came twice.
    while (ScriptQueues::Pop("twothreads", v) == 0)
        EXPECT_TRUE(seen.insert(v).second) << v;
    EXPECT_EQ(seen.size(), 1000u);
    ScriptQueues::Clear("twothreads");
}

// Keys and clear-dial from a plugin thread reach the handler on the GUI
// thread, in the order sent; the calls that read GUI state are refused.
TEST_F(PhoneCallbacksTest, KeysFromAThreadArriveOnTheGuiThreadInOrder)
{
    std::vector<std::pair<int, int>>& keys = host.keys;
    bool offGui = false;
    host.onKey = [&](int, int) { offGui |= QThread::currentThread() != qApp->thread(); };
    UseHost();
    Apply({"sample.so"});
    EXPECT_EQ(Send("key 9 1"), 0);
    ASSERT_EQ(keys.size(), 1u); // on the GUI thread: at once
    for (const char* k : {"t:key 1 1", "t:key 2 1", "t:key 3 1", "t:cleardial", "t:key 13 1"})
        Send(k);
    // Calls from a thread arrive through the event loop, which qWaitFor keeps running; a plain
    // sleep would not deliver them. Five keys: the direct one and four from threads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.size() == 5 && host.cleared == 1; }, 5000));
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{9, 1}, {1, 1}, {2, 1}, {3, 1}, {13, 1}}));
    EXPECT_FALSE(offGui);
    EXPECT_TRUE(Logged("Phone: key 13, state 1\n"));
    EXPECT_TRUE(Logged("Phone: ClearDial\n"));

    Send("t:desc 123 8");
    EXPECT_TRUE(TraceHas("sample.so", "Desc -2 [" + std::string(63, 'x') + "]"));
    Send("t:paging 127.0.0.1:4000 a.wav PCMU");
    EXPECT_TRUE(TraceHas("sample.so", "Thread paging 127.0.0.1:4000 a.wav PCMU -> -3"));
    EXPECT_TRUE(Logged(
        "Plugin [sample.so] error: GetNumberDescription must be called from GUI/main thread!\n"));
    EXPECT_TRUE(
        Logged("Plugin [sample.so] error: PagingTx must be called from GUI/main thread!\n"));
    EXPECT_EQ(Send("desc 123 8"), 0); // the GUI thread still may
}

TEST_F(PhoneCallbacksTest, TrayItemsGoAboveExitInOrderAndLeaveWithTheirPlugin)
{
    // The same library under a second name counts as a plugin of its own, with its own trace and
    // items.
    AddPlugin("sample", "other.so");
    Scan();
    QMenu menu;
    menu.addAction("Exit");
    host.trayMenu = &menu;
    UseHost();
    Apply({"sample.so", "other.so"});
    auto captions = [&] {
        std::vector<std::string> out;
        for (QAction* a : menu.actions())
            out.push_back(a->text().toStdString());
        return out;
    };
    // sample.so connected first, so its items come first.
    EXPECT_EQ(captions(), (std::vector<std::string>{"one", "two", "one", "two", "Exit"}));
    EXPECT_TRUE(TraceHas("sample.so", "Tray 1 1"));
    menu.actions()[1]->trigger();
    EXPECT_TRUE(TraceHas("sample.so", "Click two"));
    EXPECT_FALSE(TraceHas("other.so", "Click two"));

    // 0 means no item was made; on the GUI thread an added item gives 1, as the caption test below
    // checks.
    EXPECT_EQ(Send("t:tray late"), 0);
    EXPECT_TRUE(TraceHas("sample.so", "Thread tray late -> 0"));
    EXPECT_TRUE(
        Logged("Plugin [sample.so] error: AddTrayMenuItem must be called from GUI/main thread, "
               "e.g. inside of Connect()!\n"));
    EXPECT_EQ(Send("traysub"), 0);
    EXPECT_TRUE(Logged("Cascaded menu is not implemented yet!\n"));

    // Leaving sample.so out unloads it and takes away its two items alone, so index 1 is now
    // other.so's "two".
    Apply({"other.so"});
    EXPECT_EQ(captions(), (std::vector<std::string>{"one", "two", "Exit"}));
    menu.actions()[1]->trigger();
    EXPECT_TRUE(TraceHas("other.so", "Click two"));
    // Closed while menu still lives: it is destroyed before TearDown runs, and the plugins' items
    // must go first.
    PhoneInterface::CloseAll();
    EXPECT_EQ(captions(), (std::vector<std::string>{"Exit"}));
}

// A plugin's "&" is part of its caption, not the mark of an access key.
TEST_F(PhoneCallbacksTest, TrayItemShowsItsCaptionAsGiven)
{
    QMenu menu;
    menu.addAction("Exit");
    host.trayMenu = &menu;
    UseHost();
    Apply({"sample.so"});
    for (const char* caption : {"R&D", "&Lines", "A&&B", "Tail&"}) {
        EXPECT_EQ(Send(std::string("tray ") + caption), 1) << caption;
        QAction* item = menu.actions()[menu.actions().size() - 2];
        // Qt derives iconText from the text by dropping a single '&' and turning "&&" into '&'.
        // Put in as it stands, "R&D" would come out as "RD"; with its '&' doubled it comes out as
        // given.
        EXPECT_EQ(item->iconText().toStdString(), caption);
        EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty()) << caption;
    }
    // The items go before the menu that holds them.
    PhoneInterface::CloseAll();
}

TEST_F(PhoneCallbacksTest, LogAndConnectionStateFromAThread)
{
    // No host is registered: the log and the connection state need none.
    Apply({"sample.so"});
    Send("t:log from the device\n");
    Send("t:state 2 Handset lost");
    EXPECT_TRUE(Logged("from the device"));
    int state = 0;
    AnsiString text;
    ASSERT_TRUE(PhoneInterface::GetConnectionInfo("sample.so", state, text));
    EXPECT_EQ(state, 2);
    EXPECT_EQ(text, "Handset lost");
}

// A registration makes its host the one the plugins reach until it ends;
// one that ends after a later one was made leaves the later one in place.
TEST_F(PhoneCallbacksTest, TheHostIsReachedWhileItsRegistrationLives)
{
    Apply({"sample.so"});
    EXPECT_EQ(PhoneInterface::Host(), nullptr);
    // Without a host the key call still gives 0 but goes nowhere: key 4 is not in host.keys below.
    EXPECT_EQ(Send("key 4 1"), 0);
    {
        PhoneInterface::HostRegistration registration(host);
        EXPECT_EQ(PhoneInterface::Host(), &host);
        EXPECT_EQ(Send("key 5 1"), 0);
        // With a host an unknown queue has size 0; the -2 further down is the answer for no host.
        EXPECT_EQ(Send("qsize noqueue"), 0);
    }
    EXPECT_EQ(PhoneInterface::Host(), nullptr);
    EXPECT_EQ(Send("key 6 1"), 0);
    EXPECT_EQ(Send("qsize noqueue"), -2);
    EXPECT_EQ(host.keys, (std::vector<std::pair<int, int>>{{5, 1}}));

    FakePhoneHost later;
    // On the heap, so that it can end before second does, which scope order wouldn't allow.
    auto first = std::make_unique<PhoneInterface::HostRegistration>(host);
    {
        PhoneInterface::HostRegistration second(later);
        // The end of an outdated registration must not unset the host, or key 7 would be lost.
        first.reset();
        EXPECT_EQ(PhoneInterface::Host(), &later);
        EXPECT_EQ(Send("key 7 1"), 0);
    }
    EXPECT_EQ(PhoneInterface::Host(), nullptr);
    EXPECT_EQ(later.keys, (std::vector<std::pair<int, int>>{{7, 1}}));
}
