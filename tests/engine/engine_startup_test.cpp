// Engine start-up pieces that need no peer: the account and contact texts
// built from the settings, the codec list kept from the first start, the
// paging port, message-summary bodies and the driver's line protocol.

#include "engine/Ua.h"
#include "engine/app_start.h"
#include "engine/dispatcher.h"
#include "engine/event_handler.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/EngineHost.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Sets just the three values the tests need. Everything else keeps the defaults of
// UaConf::Account, so the expected line in the first test also fixes those defaults: udp, digit
// format 0, ptime 20 and the two codecs.
UaConf::Account plainAccount()
{
    UaConf::Account a;
    a.user = "100";
    a.reg_server = "127.0.0.1:5060";
    a.reg_expires = 600;
    return a;
}

TEST(AccountLine, PlainAccountHasFivePieces)
{
    std::string line;
    ASSERT_EQ(0, app_account_line(plainAccount(), line));
    EXPECT_EQ("<sip:100@127.0.0.1:5060;transport=udp>;regint=600;dtmf_tx_format=0;ptime=20;"
              "audio_codecs=PCMU/8000/1,PCMA/8000/1",
              line);
}

// The order of the pieces is fixed, because the whole line is compared. Optional pieces that are
// empty in the plain account are left out there, name and all.
TEST(AccountLine, OptionalPiecesInOrder)
{
    UaConf::Account a = plainAccount();
    // Quotes and backslashes in the display name each get a backslash in front, and the whole name
    // is put in quotes. That is why this field may hold characters the others may not.
    a.display_name = "Al \"the\" \\Pal";
    a.transport = UaConf::Account::TRANSPORT_TCP;
    a.auth_user = "auth100";
    a.stun_server = "stun.example.org";
    a.outbound1 = "proxy1.example.org";
    a.outbound2 = "proxy2.example.org:5070";
    a.answer_any = true;
    a.dtmf_tx_format = 1;
    a.ptime = 40;
    // An empty codec list still writes "audio_codecs=" with nothing after it, unlike the optional
    // fields, which vanish when they are empty.
    a.audio_codecs.clear();
    std::string line;
    ASSERT_EQ(0, app_account_line(a, line));
    EXPECT_EQ("\"Al \\\"the\\\" \\\\Pal\" <sip:100@127.0.0.1:5060;transport=tcp>;regint=600"
              ";auth_user=auth100;medianat=stun;stunserver=stun:stun.example.org"
              ";outbound1=sip:proxy1.example.org;outbound2=sip:proxy2.example.org:5070"
              ";answer_any=1;dtmf_tx_format=1;ptime=40;audio_codecs=",
              line);
}

TEST(AccountLine, BreakingCharactersAreRefusedInEveryField)
{
    const char* bad[] = {";", "<", ">", "\"", "\r", "\n", "\t", "\x7f"};
    // Pointers to members let one loop go through the fields: six fields with eight characters
    // each give 48 refused accounts. A new text field that goes into the account line belongs in
    // this list.
    std::string UaConf::Account::*fields[] = {
        &UaConf::Account::user,        &UaConf::Account::reg_server, &UaConf::Account::auth_user,
        &UaConf::Account::stun_server, &UaConf::Account::outbound1,  &UaConf::Account::outbound2};
    for (auto field : fields) {
        for (const char* c : bad) {
            UaConf::Account a = plainAccount();
            // The character stands between two ordinary letters, so a check of only the first or
            // last character would not pass. Each round begins with a fresh account, so just one
            // field is bad at a time.
            a.*field = "x" + std::string(c) + "y";
            std::string line;
            EXPECT_EQ(EINVAL, app_account_line(a, line)) << a.*field;
        }
    }
    UaConf::Account a = plainAccount();
    a.audio_codecs = {"PCMU/8000/1;x=1"};
    std::string line;
    EXPECT_EQ(EINVAL, app_account_line(a, line));
    // Only the display name may hold them: it is quoted and escaped.
    a = plainAccount();
    a.display_name = "A;<b>";
    EXPECT_EQ(0, app_account_line(a, line));
}

TEST(ContactLine, BareNumberAndFullUri)
{
    UaConf::Account acc = plainAccount();
    acc.transport = UaConf::Account::TRANSPORT_TCP;
    UaConf::Contact c;
    // A bare number is completed from the account: "201" takes the registrar's host and port and
    // the account's tcp transport.
    c.uri = "201";
    c.subDialogInfo = true;
    c.subPresence = true;
    std::string line;
    ASSERT_EQ(0, app_contact_line(c, acc, line));
    EXPECT_EQ("<sip:201@127.0.0.1:5060;transport=tcp>;dlginfo=p2p;presence=p2p", line);

    // A full URI keeps its own parameters, so it stays on udp although the account uses tcp. The
    // semicolon is allowed here, while "201;x=1" below is refused because a bare number may not
    // bring parameters.
    c.uri = "sip:bob@example.org;transport=udp";
    c.subDialogInfo = false;
    ASSERT_EQ(0, app_contact_line(c, acc, line));
    EXPECT_EQ("<sip:bob@example.org;transport=udp>;presence=p2p", line);

    const char* refused[] = {"", "201;x=1", "sip:bob>;x", "sip:b\"o", "20\r\n1"};
    for (const char* uri : refused) {
        c.uri = uri;
        EXPECT_EQ(EINVAL, app_contact_line(c, acc, line)) << uri;
    }
}

TEST(PagingPort, OnlyNumbersFrom1To65535Count)
{
    // Text that is not wholly a number from 1 to 65535 gives 4000. "12a" and " 80" show that
    // neither trailing letters nor a leading space is tolerated, and the twenty-digit number that
    // overflow must not wrap into a valid port.
    const struct
    {
        const char* text;
        unsigned port;
    } cases[] = {
        {"5000", 5000},  {"1", 1},        {"65535", 65535}, {"0", 4000},
        {"65536", 4000}, {"70000", 4000}, {"x", 4000},      {"", 4000},
        {"12a", 4000},   {"-5", 4000},    {" 80", 4000},    {"99999999999999999999", 4000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.port, eng_paging_port(c.text)) << "'" << c.text << "'";
}

TEST(MwiBody, VoiceMessageCounts)
{
    // The name is matched with its exact case and must be followed by a colon. Spaces may be
    // missing after the colon or stand after the slash, as in "5/ 7", but a space before the
    // slash, as in "3 / 1", makes the body unreadable.
    const struct
    {
        const char* body;
        bool found;
        int n, o;
    } cases[] = {
        {"Messages-Waiting: yes\r\nVoice-Message: 2/8 (0/2)\r\n", true, 2, 8},
        {"Voice-Message:  3 / 1\r\n", false, 0, 0},
        {"Voice-Message: 0/0", true, 0, 0},
        {"Voice-Message:5/ 7", true, 5, 7},
        {"Messages-Waiting: no\r\n", false, 0, 0},
        {"voice-message: 1/1", false, 0, 0},
        {"Voice-Message 1/1", false, 0, 0},
        {"Voice-Message: 4", false, 0, 0},
        // Counts are numbers of messages: no sign, nothing beyond an int.
        {"Voice-Message: -2/8", false, 0, 0},
        {"Voice-Message: 2/+8", false, 0, 0},
        {"Voice-Message: 2147483647/0", true, 2147483647, 0},
        {"Voice-Message: 2147483648/0", false, 0, 0},
        {"Voice-Message: 1/99999999999999999999", false, 0, 0},
    };
    for (const auto& c : cases) {
        // The counts are compared only when the body was read. What n and o hold after a failure
        // is not fixed by this test, so callers should look at the result first.
        int n = -1, o = -1;
        EXPECT_EQ(c.found, mwi_parse(c.body, &n, &o)) << c.body;
        if (c.found) {
            EXPECT_EQ(c.n, n) << c.body;
            EXPECT_EQ(c.o, o) << c.body;
        }
    }
}

TEST(DriverProtocol, CommandLinesAreRead)
{
    EngineDriver::Action a;
    std::string reason;
    // The space at the end opens one more, empty field, and a line with too many fields is
    // refused. The double space near the end of the unreadable list fails for a similar reason:
    // one space separates two fields.
    ASSERT_TRUE(EngineDriver::Parse("CALL 0 sip:bob%40x - ", a, reason) == false);
    ASSERT_TRUE(EngineDriver::Parse("CALL 0 sip:bob@x X-A:%201%0D%0A", a, reason)) << reason;
    EXPECT_EQ(Command::CALL, a.command.type);
    EXPECT_EQ(0, a.command.accountId);
    EXPECT_EQ("sip:bob@x", a.command.target);
    EXPECT_EQ("X-A: 1\r\n", a.command.extraHeaderLines);

    // A lone dash means an empty field, so a real dash has to be written %2D. The same Action is
    // used again here, which also shows that the target left by the CALL above does not survive.
    ASSERT_TRUE(EngineDriver::Parse("SEND_MESSAGE 3 0 - %2D", a, reason)) << reason;
    EXPECT_EQ("", a.command.target);
    EXPECT_EQ("-", a.command.text);
    EXPECT_EQ(3, a.command.requestUid);

    ASSERT_TRUE(EngineDriver::Parse("HOLD 0 1", a, reason)) << reason;
    EXPECT_TRUE(a.command.state);
    ASSERT_TRUE(EngineDriver::Parse("STOP_RING", a, reason)) << reason;
    EXPECT_EQ(Command::STOP_RING, a.command.type);
    ASSERT_TRUE(EngineDriver::Parse("WAIT 250", a, reason));
    EXPECT_EQ(EngineDriver::Action::WAIT, a.kind);
    EXPECT_EQ(250, a.waitMs);
    ASSERT_TRUE(EngineDriver::Parse("QUIT", a, reason));
    EXPECT_EQ(EngineDriver::Action::QUIT, a.kind);

    // Each line breaks one rule: wrong case, a missing or extra field, a word where a number
    // belongs, a cut-off or non-hex escape, more than one digit key, or a negative wait.
    const char* unreadable[] = {
        "",
        "call 0 x -",
        "CALL 0 x",
        "CALL 0 x - extra",
        "CALL zero x -",
        "CALL 0 x%4 -",
        "CALL 0 x%G1 -",
        "SEND_DIGIT 0 12",
        "HOLD 0 yes",
        "WAIT",
        "WAIT -1",
        "QUIT now",
        "CALL  0 x -",
        "NONE",
    };
    for (const char* line : unreadable)
        EXPECT_FALSE(EngineDriver::Parse(line, a, reason)) << "'" << line << "'";
}

TEST(DriverProtocol, CallbackLinesCarryEveryFieldEncoded)
{
    Callback cb;
    cb.type = Callback::REG_STATE;
    cb.regState = Callback::REG_STATE_ERROR;
    // The text holds the characters that would break a line of name=value pairs. Space, equals
    // sign, percent sign, CR and LF become %20, %3D, %25, %0D and %0A, so a reader can split at
    // spaces and at the first equals sign.
    cb.regText = "401 a=b%c\r\n";
    EXPECT_EQ("REG_STATE accountId=0 regState=3 regText=401%20a%3Db%25c%0D%0A",
              EngineDriver::Format(cb));
    // A fresh Callback drops the registration values. The lines that follow show that each type
    // writes its own fields alone, and that EVENT_TALK has none.
    cb = Callback();
    cb.type = Callback::EVENT_TALK;
    EXPECT_EQ("EVENT_TALK", EngineDriver::Format(cb));
    cb.type = Callback::MWI_STATE;
    cb.mwiNew = 2;
    cb.mwiOld = 8;
    EXPECT_EQ("MWI_STATE mwiNew=2 mwiOld=8", EngineDriver::Format(cb));
}

// The codec list is built by the first successful start of the process and
// kept through restarts, even when the modules folder changes.
TEST(EngineStartup, CodecListIsKeptFromTheFirstStart)
{
    std::vector<AnsiString> list;
    // Before any successful start the call gives -1 and leaves the list empty. The list belongs to
    // the process, so this test must run before any other in the same process starts an engine.
    EXPECT_EQ(-1, Ua::Instance()->GetAudioCodecList(list));
    EXPECT_TRUE(list.empty());

    EngineHost host;
    const std::string modules = host.Profile().file("modules");
    // The module has to be in the profile's folder before Start, because modules are loaded while
    // the engine starts up.
    std::filesystem::create_directory(modules);
    std::filesystem::copy_file(std::string(VORN_TEST_MODULE_DIR) + "/good.so",
                               modules + "/good.so");
    host.Start(EngineHost::LoopbackConf("alice", "", "pw", 0));
    const int app = host.WaitForLine("APP_STATE", {"appState=0"}, 15000);
    ASSERT_GE(app, 0) << host.Lines() << host.Log();
    // The filter line comes after the codec list is complete.
    ASSERT_TRUE(host.WaitForLog(" audio filter", 15000)) << host.Log();
    EXPECT_NE(host.Log().find("Loading good.so\n"), std::string::npos) << host.Log();

    ASSERT_EQ(0, Ua::Instance()->GetAudioCodecList(list));
    const auto has = [&](const char* name) {
        for (const auto& c : list)
            if (c == name)
                return true;
        return false;
    };
    EXPECT_TRUE(has("PCMU/8000/1"));
    EXPECT_TRUE(has("VTEST/8000/1"));
    // The copy is taken while the module's codec is known to be in the list. After the file is
    // removed and the engine restarted, a rebuilt list would lack VTEST/8000/1 and differ from
    // this copy.
    const std::vector<AnsiString> first = list;

    std::filesystem::remove(modules + "/good.so");
    ASSERT_TRUE(host.Send("RESTART"));
    // Searching from app + 1 skips the first start. Without the offset the old line would match at
    // once, and the list would be read before the restart had happened.
    ASSERT_GE(host.WaitForLine("APP_STATE", {"appState=0"}, 15000, app + 1), 0) << host.Lines();
    ASSERT_EQ(0, Ua::Instance()->GetAudioCodecList(list));
    EXPECT_EQ(first, list);
}

TEST(EngineStartup, NoUsableAccountFailsTheStartAfterInitialisation)
{
    EngineHost host;
    UaConf uc = EngineHost::LoopbackConf("alice", "", "pw", 0);
    uc.accounts.clear();
    host.Start(uc);
    const int app = host.WaitForLine("APP_STATE", {"appState=0"}, 15000);
    ASSERT_GE(app, 0) << host.Lines();
    // appState=2 must be the very next callback after appState=0: the start fails directly after
    // initialisation, with no registration state in between.
    EXPECT_EQ(app + 1, host.WaitForLine("APP_STATE", {"appState=2"}, 15000, app)) << host.Lines();
    EXPECT_TRUE(host.WaitForLog("app_start failed (", 15000)) << host.Log();
    EXPECT_TRUE(host.WaitForLog("No SIP accounts found - check your config\n", 0));
    // A failed start is an exit with error: the stack is stopped at once.
    EXPECT_TRUE(host.WaitForLog("main exit with error (", 15000)) << host.Log();
    EXPECT_TRUE(host.WaitForLog("Useragent(s) stopped\n", 15000)) << host.Log();
    EXPECT_EQ(host.Log().find("main exit w/o error"), std::string::npos) << host.Log();
}

} // namespace
