// The number entry of the real main window under Qt's offscreen platform:
// keys typed into the number box, the dial-pad buttons, backspace with its
// repeat, and the name and folder of a call recording. What the window
// hands to the engine is read back from the real command queue.
#include "app/CallSession.h"
#include "app/FormMainUnits.h"
#include "engine/queues/Command.h"
#include "engine/queues/ControlQueue.h"
#include "tests/app/MainWindowControls.h"
#include "tests/app/MainWindowFixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The dialling hook marks its run in the command queue: a custom request
// whose target carries the run's source id (the key's character code).
constexpr const char* kHookScript =
    "SendCustomRequest(\"sip:\" .. GetExecSourceId() .. \"@hook\", \"OPTIONS\")\n";

// Installs the dialling hook before the window is created and turns the queued commands into short
// texts. A test can then compare what was sent, and in which order, with one list.
class DialPadTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        std::filesystem::create_directory(profile.file("scripts"));
        std::ofstream(profile.file("scripts/dial.lua")) << kHookScript;
        appSettings.Scripts.OnDial = "dial.lua";
        create();
        // Discards what creating the window may have queued, so the first drain() of a test
        // returns its own commands.
        drain();
    }
    void TearDown() override { MainWindowTest::TearDown(); }

    // The commands pushed since the last call, as short texts: "CALL 123",
    // "DIGIT 5", "HOOK 53", "RECORD <path>", other kinds by their number.
    std::vector<std::string> drain()
    {
        std::vector<std::string> out;
        // The base class's drain() is hidden by this one and needs the qualified call. For a hook
        // request the number between "sip:" and "@" is cut out: in "sip:53@hook" the "@" is at 6,
        // so 6 - 4 = 2 characters from position 4 give "53".
        for (const Command& c : MainWindowTest::drain()) {
            if (c.type == Command::CALL)
                out.push_back("CALL " + c.target);
            else if (c.type == Command::SEND_DIGIT)
                out.push_back(std::string("DIGIT ") + c.key);
            else if (c.type == Command::SEND_CUSTOM_REQUEST)
                out.push_back("HOOK " + c.target.substr(4, c.target.find('@') - 4));
            else if (c.type == Command::RECORD)
                out.push_back("RECORD " + c.target);
            else
                out.push_back("KIND " + std::to_string(c.type));
        }
        return out;
    }
    QLineEdit* box() const { return child<QComboBox>(frmMain, "cbCallURI")->lineEdit(); }
    std::string text() const
    {
        return child<QComboBox>(frmMain, "cbCallURI")->currentText().toStdString();
    }
    // Looks at the Tag property at the time of the call, so a button whose tag a test has changed
    // is found under its new number. Gives nullptr when no button carries the tag.
    QToolButton* dialButton(int tag) const
    {
        for (QToolButton* b : dialButtons(frmMain))
            if (b->property("Tag").toInt() == tag)
                return b;
        return nullptr;
    }
};

using Strings = std::vector<std::string>;

TEST_F(DialPadTest, KeysInTheNumberBoxCallSendTonesAndRunTheHookInThatOrder)
{
    struct Case
    {
        const char* name;
        bool connected;
        bool noBeep;
        const char* before;
        int key; // a Qt key; letters as their character
        Strings commands;
        // nullptr leaves the text after the key unchecked.
        const char* after;
    } const cases[] = {
        {"enter while idle calls, then the hook",
         false,
         false,
         " 123 ",
         Qt::Key_Return,
         {"CALL 123", "HOOK 13"},
         nullptr},
        {"swallowed enter: the hook sees 0",
         false,
         true,
         "123",
         Qt::Key_Return,
         {"CALL 123", "HOOK 0"},
         "123"},
        {"blank box: no call", false, false, "   ", Qt::Key_Return, {"HOOK 13"}, nullptr},
        {"enter in a call calls nobody", true, true, "123", Qt::Key_Return, {"HOOK 0"}, "123"},
        {"digit while idle only types", false, false, "12", Qt::Key_5, {"HOOK 53"}, "125"},
        {"digit in a call is a tone and is typed",
         true,
         false,
         "12",
         Qt::Key_5,
         {"DIGIT 5", "HOOK 53"},
         "125"},
        {"letters in a call go out upper-case", true, false, "", 'a', {"DIGIT A", "HOOK 97"}, "a"},
        {"star in a call", true, false, "", Qt::Key_Asterisk, {"DIGIT *", "HOOK 42"}, "*"},
        {"other letters are no tones", true, false, "", 'e', {"HOOK 101"}, "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call& call = frmMain->Session()->CurrentCall();
        // All cases share one window and one session, so the call is reset before each; otherwise
        // the connected state of one case would leak into the next.
        call.Reset();
        call.connected = c.connected;
        if (c.connected)
            call.uri = "sip:200@127.0.0.1";
        appSettings.frmMain.NoBeepOnEnterKey = c.noBeep;
        child<QComboBox>(frmMain, "cbCallURI")->setEditText(c.before);
        // Puts the cursor behind the text without selecting it. With a selection the typed key
        // would replace "12" instead of making it "125".
        box()->end(false);
        // keyClick has one overload for characters and one for Qt keys. Lower-case letters need
        // the character one: 'a' is 97, while Qt::Key_A is 65.
        if (c.key == 'a' || c.key == 'e')
            QTest::keyClick(box(), static_cast<char>(c.key));
        else
            QTest::keyClick(box(), static_cast<Qt::Key>(c.key));
        EXPECT_EQ(drain(), c.commands);
        if (c.after) {
            EXPECT_EQ(text(), c.after);
        }
    }
}

// Tags 0 to 9 are the digits, 10 is "*" and 11 is "#", the order of the string keys. The hook
// receives the character code, so tag 0 gives "HOOK 48". While idle no DIGIT command may appear,
// since the whole list is compared.
TEST_F(DialPadTest, DialPadButtonsTypeWhileIdleAndSendTonesInACall)
{
    const char* const keys = "0123456789*#";
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("");
    for (int tag = 0; tag <= 11; tag++) {
        QToolButton* b = dialButton(tag);
        ASSERT_NE(b, nullptr) << tag;
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(drain(), Strings{"HOOK " + std::to_string(static_cast<int>(keys[tag]))}) << tag;
    }
    EXPECT_EQ(text(), keys);

    frmMain->Session()->CurrentCall().connected = true;
    frmMain->Session()->CurrentCall().uri = "sip:200@127.0.0.1";
    QTest::mouseClick(dialButton(11), Qt::LeftButton);
    EXPECT_EQ(drain(), (Strings{"DIGIT #", "HOOK 35"}));
    // A button pressed in a call sends its tone but leaves the box alone, unlike a key typed into
    // the box, which does both.
    EXPECT_EQ(text(), keys);
}

TEST_F(DialPadTest, RIsIgnoredWhileIdleAndSentInACall)
{
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("");
    // The "r" is dropped and the "a" becomes upper-case. DialString does not run the hook: the
    // drain below finds just the "HOOK 82" of the button click, 82 being the code of "R".
    frmMain->DialString("r1a");
    EXPECT_EQ(text(), "1A");
    // A button tagged 16 dials "R": nothing to type while idle.
    QToolButton* b = dialButton(1);
    b->setProperty("Tag", 16);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(text(), "1A");
    EXPECT_EQ(drain(), Strings{"HOOK 82"});

    // A call in progress is enough for tones; it need not be connected. DialString and the click
    // then push one "DIGIT R" each, and the hook again runs for the click alone.
    frmMain->Session()->CurrentCall().progress = true;
    frmMain->DialString("r");
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(drain(), (Strings{"DIGIT R", "DIGIT R", "HOOK 82"}));
    EXPECT_EQ(text(), "1A");
    b->setProperty("Tag", 1);
}

TEST_F(DialPadTest, HoldingBackspaceRepeatsUntilReleased)
{
    child<QComboBox>(frmMain, "cbCallURI")->setEditText("123456789");
    QTest::mousePress(child<QToolButton>(frmMain, "btnBackspace"), Qt::LeftButton);
    EXPECT_TRUE(child<QTimer>(frmMain, "tmrBackspace")->isActive());
    EXPECT_EQ(child<QTimer>(frmMain, "tmrBackspace")->interval(), 166);
    // Three of the nine characters have to go while the button is held. The check is "at most 6"
    // because another repeat may fire before the condition is looked at again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text().size() <= 6; }, 5000)) << text();
    QTest::mouseRelease(child<QToolButton>(frmMain, "btnBackspace"), Qt::LeftButton);
    EXPECT_FALSE(child<QTimer>(frmMain, "tmrBackspace")->isActive());

    child<QComboBox>(frmMain, "cbCallURI")->setEditText("");
    QTest::mouseClick(child<QToolButton>(frmMain, "btnBackspace"), Qt::LeftButton);
    EXPECT_EQ(text(), "");
}

// The name is built from date, time, 0 for outgoing or 1 for incoming, and the peer in Base64:
// "abc" becomes "YWJj". A peer of 40 characters is cut to 32 before encoding, which gives 44
// characters with one "=" at the end. An empty peer leaves its part empty.
TEST(RecordingName, DateDirectionAndAFileSafeCutPeer)
{
    const QDateTime when(QDate(2024, 1, 31), QTime(14, 25, 30));
    struct Case
    {
        bool incoming;
        const char* peer;
        const char* name;
    } const cases[] = {
        {false, "abc", "20240131_142530_0_YWJj.wav"},
        {true, "", "20240131_142530_1_.wav"},
        // "+" and "/" of the ordinary alphabet become "-" and ",".
        {false, ">>>???", "20240131_142530_0_Pj4-Pz8,.wav"},
        // Only the first 32 characters count.
        {true, "0123456789012345678901234567890123456789",
         "20240131_142530_1_MDEyMzQ1Njc4OTAxMjM0NTY3ODkwMTIzNDU2Nzg5MDE=.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordingFileName("/rec/", when, c.incoming, c.peer),
                  std::string("/rec/") + c.name)
            << c.peer;
}

TEST_F(DialPadTest, RecordingFolderAndTheFirstStartsLogLine)
{
    UaConf::RecordingCfg& rec = appSettings.uaConf.recording;
    rec.enabled = true;
    frmMain->Session()->CurrentCall().uri = "abc";
    const std::string custom = profile.file("custom");
    struct Case
    {
        const char* name;
        UaConf::RecordingCfg::RecDir dir;
        std::string customDir;
        std::string folder; // "" when nothing records
    } const cases[] = {
        {"profile's recordings", UaConf::RecordingCfg::RECDIR_DEFAULT, "",
         profile.file("recordings") + "/"},
        {"custom without slash", UaConf::RecordingCfg::RECDIR_CUSTOM, custom, custom + "/"},
        {"custom with slash", UaConf::RecordingCfg::RECDIR_CUSTOM, custom + "/", custom + "/"},
        // An empty folder would have meant the root directory.
        {"empty custom folder", UaConf::RecordingCfg::RECDIR_CUSTOM, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the next StartRecording a first start again. With the file name of the previous
        // case still in place it would count as resuming.
        frmMain->Session()->CurrentCall().recording = 0;
        frmMain->Session()->CurrentCall().recordFile.clear();
        rec.recDir = c.dir;
        rec.customRecDir = c.customDir;
        clearLog();
        frmMain->StartRecording();
        const Strings sent = drain();
        // Without a folder nothing may happen at all: no command, no change of the recording state
        // and no log line.
        if (c.folder.empty()) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(frmMain->Session()->CurrentCall().recording, 0);
            EXPECT_EQ(log(), "");
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        // Skips the 7 characters of "RECORD " that drain() put in front of the path.
        const std::string path = sent[0].substr(7);
        EXPECT_EQ(path.rfind(c.folder, 0), 0u) << path;
        // The time of the recording is the real clock and can't be compared, so its 15 characters
        // (8 for the date, an underscore, 6 for the time) are skipped. The rest is fixed:
        // outgoing, and "abc" encoded.
        EXPECT_EQ(path.substr(c.folder.size() + 15), "_0_YWJj.wav") << path;
        EXPECT_TRUE(std::filesystem::is_directory(c.folder));
        EXPECT_EQ(frmMain->Session()->CurrentCall().recordFile, path);
        // Resuming pushes RECORD again without a second log line.
        frmMain->StartRecording();
        EXPECT_EQ(drain().size(), 1u);
        EXPECT_EQ(count("Record file: "), 1);
    }
    // Switched off, the request ends in a log line and no command. The last case above logged
    // nothing, so the count of 1 belongs to this call.
    rec.enabled = false;
    frmMain->StartRecording();
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(count("Call recording is not enabled in configuration!\n"), 1);
}

} // namespace
