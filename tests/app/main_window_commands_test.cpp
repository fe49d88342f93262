// The main window's shared commands on the real window: redial, the HTTP
// query and the access URL through a recording URL opener, the program
// start with the call's number, and every hot-key action.
#include "app/CallSession.h"
#include "app/Globals.h"
#include "app/ProgramStart.h"
#include "contacts/History.h"
#include "engine/queues/Command.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/PollUntil.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <sys/stat.h>

namespace {

// Each test gets a created window, an emptied command queue and an empty history. URLs that would
// leave the program land in the opened list instead, so a test can compare exact text.
class MainWindowCommands : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        // The window must exist before the queue is drained and the history cleared, because
        // creating it can queue commands and read a history. Without these steps the first calls()
        // or redial could see leftovers.
        MainWindowTest::SetUp();
        create();
        drain();
        history.entries.clear();
        // The lambda captures this fixture and returns true, so the caller takes each URL as
        // opened. The text is kept fully encoded, which lets tests compare percent escapes.
        ProgramStart::SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url.toString(QUrl::FullyEncoded).toStdString());
            return true;
        });
    }
    void TearDown() override
    {
        // The opener goes first: it points into this fixture and must not outlive it.
        ProgramStart::SetUrlOpener(nullptr);
        history.entries.clear();
        drain();
        MainWindowTest::TearDown();
    }
    // The targets of the calls pushed since the last look.
    static std::vector<std::string> calls()
    {
        std::vector<std::string> targets;
        // Draining empties the whole queue, so commands of other types are dropped here too and a
        // second look starts from nothing.
        for (const Command& c : drain()) {
            if (c.type == Command::CALL)
                targets.push_back(c.target);
        }
        return targets;
    }
    // History entries, newest first as the list keeps them.
    static void historyOf(std::initializer_list<std::pair<const char*, bool>> entries)
    {
        history.entries.clear();
        for (const auto& [uri, incoming] : entries) {
            History::Entry e;
            e.uri = uri;
            e.incoming = incoming;
            history.entries.push_back(e);
        }
    }
    std::vector<std::string> opened;
};

} // namespace

TEST_F(MainWindowCommands, RedialCallsTheNewestOutgoingEntryOnlyWhenIdle)
{
    // The newest entry is incoming and is passed over, so out1 is dialled and the older out2 is
    // not.
    historyOf({{"sip:in@h", true}, {"sip:out1@h", false}, {"sip:out2@h", false}});
    frmMain->RedialLast();
    EXPECT_EQ(calls(), std::vector<std::string>{"sip:out1@h"});

    // During a call nothing.
    frmMain->RedialLast();
    EXPECT_TRUE(calls().empty());

    // Reset ends the call that the first redial began. Now only the missing outgoing entry can
    // stop the dialling.
    frmMain->Session()->CurrentCall().Reset();
    historyOf({{"sip:in@h", true}});
    frmMain->RedialLast();
    EXPECT_TRUE(calls().empty());
}

struct HttpQueryCase
{
    // The name becomes the test's suffix, so it has to be a plain identifier without spaces.
    const char* name;
    const char* callUri; // "" for no call
    bool callIncoming;
    std::vector<std::pair<const char*, bool>> history;
    // The complete list of URLs expected, so an empty list means that nothing may open.
    std::vector<std::string> opened;
};

class HttpQueryForCall : public MainWindowCommands,
                         public ::testing::WithParamInterface<HttpQueryCase>
{
};

TEST_P(HttpQueryForCall, OpensTheQueryOfTheRightNumber)
{
    const HttpQueryCase& c = GetParam();
    // Two placeholders show that every occurrence is replaced, not just the first.
    appSettings.HttpQuery.Url = "https://q.example/?n=[number]&again=[number]";
    frmMain->Session()->CurrentCall().uri = c.callUri;
    frmMain->Session()->CurrentCall().incoming = c.callIncoming;
    history.entries.clear();
    for (const auto& [uri, incoming] : c.history) {
        History::Entry e;
        e.uri = uri;
        e.incoming = incoming;
        history.entries.push_back(e);
    }
    frmMain->HttpQueryForCall();
    EXPECT_EQ(opened, c.opened);
}

// The incoming call contributes its user part alone: "+49 30" becomes %2B49%2030. A history entry
// contributes its whole URI, so sip:400@h becomes sip%3A400%40h. In the last case the one entry is
// outgoing, which leaves no number, and nothing opens.
const HttpQueryCase kHttpQueryCases[] = {
    {"IncomingCallItsOwnNumber",
     "sip:+49 30@h",
     true,
     {{"sip:old@h", true}},
     {"https://q.example/?n=%2B49%2030&again=%2B49%2030"}},
    // During an outgoing call the newest incoming entry counts, not the call.
    {"OutgoingCallNewestIncomingEntry",
     "sip:200@h",
     false,
     {{"sip:300@h", false}, {"sip:400@h", true}, {"sip:500@h", true}},
     {"https://q.example/?n=sip%3A400%40h&again=sip%3A400%40h"}},
    {"NoCallNewestIncomingEntry",
     "",
     false,
     {{"sip:600@h", true}},
     {"https://q.example/?n=sip%3A600%40h&again=sip%3A600%40h"}},
    {"NothingToAsk", "", false, {{"sip:700@h", false}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, HttpQueryForCall, ::testing::ValuesIn(kHttpQueryCases),
                         [](const ::testing::TestParamInfo<HttpQueryCase>& info) {
                             return info.param.name;
                         });

TEST_F(MainWindowCommands, HttpQueryTemplateThatIsNoWebUrlOpensNothing)
{
    appSettings.HttpQuery.Url = "file:///tmp/[number]";
    frmMain->OpenHttpQuery("123");
    // Here the template is nothing but the placeholder, so the number would have to supply the
    // scheme and host itself. That is refused as well.
    appSettings.HttpQuery.Url = "[number]";
    frmMain->OpenHttpQuery("https://evil.example/");
    EXPECT_TRUE(opened.empty());
}

TEST_F(MainWindowCommands, AccessUrlFromTheNetworkOpensOnlyAsAWebUrl)
{
    frmMain->Session()->CurrentCall().uri = "sip:1@h";
    // Anything opened in the loop would stay in the list, so one check after it covers all four
    // texts.
    for (const char* url : {"", "file:///etc/passwd", "/usr/bin/xterm", "javascript:x"}) {
        frmMain->Session()->CurrentCall().accessUrl = url;
        frmMain->OpenAccessUrl();
    }
    EXPECT_TRUE(opened.empty());
    // The web URL on the same call proves that the refusals above came from the text and not from
    // the state of the call.
    frmMain->Session()->CurrentCall().accessUrl = "https://crm.example/card?id=1";
    frmMain->OpenAccessUrl();
    EXPECT_EQ(opened, std::vector<std::string>{"https://crm.example/card?id=1"});
}

TEST_F(MainWindowCommands, ProgramGetsTheCallsNumberInOneArgument)
{
    const std::string script = profile.file("args.sh");
    const std::string out = profile.file("args.txt");
    // The script prints one argument per line into a temporary file and then renames it. The poll
    // below therefore finds either no output or all of it, not a half-written file.
    ASSERT_TRUE(
        WriteFileBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                   out + ".tmp\"\nmv \"" + out + ".tmp\" \"" + out + "\"\n"));
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    // The current call's number has to win over this history entry.
    historyOf({{"sip:old@h", false}});
    frmMain->Session()->CurrentCall().uri = "sip:1 2;$(id)@h";
    // The parameters are split at the space before the number is put in. The number's own space,
    // semicolon and $(id) thus stay literal inside one argument, and the program sees two
    // arguments, not three.
    frmMain->ExecuteCommand(script, "--n=[number] x");
    // The program runs on its own after ExecuteCommand returns, so its output has to be waited
    // for.
    PollUntil([&] { return !ReadFileBytes(out).empty(); }, 30000);
    EXPECT_EQ(ReadFileBytes(out), "--n=sip:1 2;$(id)@h\nx\n");
}

TEST_F(MainWindowCommands, ProgramWantingANumberStartsOnlyWithOne)
{
    // A document opens through the URL opener at once, so what did not
    // start is seen.
    const std::string doc = profile.file("note.txt");
    ASSERT_TRUE(WriteFileBytes(doc, "x"));
    // There is neither a call nor a history entry yet, so the placeholder cannot be filled.
    frmMain->ExecuteCommand(doc, "[number]");
    EXPECT_TRUE(opened.empty());
    // Without the placeholder it runs with no number as well.
    frmMain->ExecuteCommand(doc, "");
    EXPECT_EQ(opened.size(), 1u);
    // The newest entry of either direction gives the number.
    historyOf({{"sip:in@h", true}});
    // An incoming entry is enough here, unlike for redial, which takes outgoing ones.
    frmMain->ExecuteCommand(doc, "[number]");
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(MainWindowCommands, HotKeyActionsEachDoTheirs)
{
    using T = HotKeyConf::Action;
    // The type is passed as a plain int so that values outside the enumeration can be tried
    // further down.
    auto run = [](int type, int id = 0) {
        HotKeyConf::Action a;
        a.type = static_cast<T::Type>(type);
        a.id = id;
        frmMain->ExecuteHotKeyAction(a);
    };

    run(T::TYPE_BUTTON, 16);
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 16);
    // The basic panel ends at id 7 and the next panel starts at 15, so 9 falls into the gap and
    // the last click stays 16.
    run(T::TYPE_BUTTON, 9); // no button there
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 16);

    run(T::TYPE_ANSWER);
    EXPECT_EQ(count("Answer: no incoming call"), 1) << log();

    run(T::TYPE_HANGUP);
    const std::vector<Command> hangup = drain();
    // One command in all also shows that the button clicks and the refused answer queued nothing.
    ASSERT_EQ(hangup.size(), 1u);
    EXPECT_EQ(hangup[0].type, Command::HANGUP);
    // Redial works only when idle, so the call is cleared before it and again after it.
    frmMain->Session()->CurrentCall().Reset();

    historyOf({{"sip:back@h", false}});
    run(T::TYPE_REDIAL);
    EXPECT_EQ(calls(), std::vector<std::string>{"sip:back@h"});
    frmMain->Session()->CurrentCall().Reset();

    const bool sidecar = appSettings.frmMain.SpeedDialVisible;
    run(T::TYPE_SHOWHIDE_SIDECAR);
    EXPECT_NE(appSettings.frmMain.SpeedDialVisible, sidecar);
    // With SpeedDialOnly set the second toggle must be ignored. Had it worked, the flag would be
    // back at its starting value and the check below would fail.
    appSettings.frmMain.SpeedDialOnly = true;
    run(T::TYPE_SHOWHIDE_SIDECAR);
    EXPECT_NE(appSettings.frmMain.SpeedDialVisible, sidecar);
    appSettings.frmMain.SpeedDialOnly = false;

    // Types outside the list do nothing.
    run(0);
    run(8);
    run(200);
    EXPECT_TRUE(drain().empty());
}

TEST_F(MainWindowCommands, ClipboardCallTakesTheCleanNumberWhenIdle)
{
    // Letters, colon, spaces, brackets and the dash are dropped, while plus, digits, # and * stay,
    // which gives +49301234#*.
    QApplication::clipboard()->setText("tel: +49 (30) 123-4 #*");
    HotKeyConf::Action a;
    a.type = HotKeyConf::Action::TYPE_CALL_CLIPBOARD;
    frmMain->ExecuteHotKeyAction(a);
    EXPECT_EQ(calls(), std::vector<std::string>{"+49301234#*"});

    // A call in progress, a paging transmission, or no digits: nothing.
    frmMain->ExecuteHotKeyAction(a);
    // Each of the three attempts has a single reason to be refused: first the call still open,
    // then the paging flag, then a text without digits. The state is put right in between, and one
    // look at the end covers them all.
    frmMain->Session()->CurrentCall().Reset();
    frmMain->Session()->SetPagingTx(true);
    frmMain->ExecuteHotKeyAction(a);
    frmMain->Session()->SetPagingTx(false);
    QApplication::clipboard()->setText("no digits here");
    frmMain->ExecuteHotKeyAction(a);
    EXPECT_TRUE(calls().empty());
}
