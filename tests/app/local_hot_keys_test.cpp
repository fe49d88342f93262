// Local hot keys on the real main window: keys typed into the number box,
// which has the focus after start-up and takes letters, digits, Enter and
// the arrows for itself, still reach their bindings first; the keypad, the
// lock, print and application keys and the media and browser keys each
// find their own row of the key table.
#include "app/CallSession.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/NamedChild.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

namespace {

struct LocalKeyCase
{
    const char* keyName; // the key table's name, as the settings store it
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int binding; // the index of the binding that fires, -1 none
};

// Ctrl and Alt bindings are of no use in a box that types: these are all
// without modifiers, as a user of the box would bind them.
const LocalKeyCase kCases[] = {
    {"A key", Qt::Key_A, Qt::NoModifier, 0},
    {"5 key", Qt::Key_5, Qt::NoModifier, 1},
    {"VK_RETURN", Qt::Key_Return, Qt::NoModifier, 2},
    {"VK_LEFT", Qt::Key_Left, Qt::NoModifier, 3},
    {"VK_NUMPAD7", Qt::Key_7, Qt::KeypadModifier, 4},
    {"VK_MULTIPLY", Qt::Key_Asterisk, Qt::KeypadModifier, 5},
    {"VK_ADD", Qt::Key_Plus, Qt::KeypadModifier, 6},
    {"VK_SUBTRACT", Qt::Key_Minus, Qt::KeypadModifier, 7},
    {"VK_DECIMAL", Qt::Key_Period, Qt::KeypadModifier, 8},
    {"VK_DIVIDE", Qt::Key_Slash, Qt::KeypadModifier, 9},
    {"VK_APPS", Qt::Key_Menu, Qt::NoModifier, 10},
    {"VK_CAPITAL", Qt::Key_CapsLock, Qt::NoModifier, 11},
    {"VK_SNAPSHOT", Qt::Key_Print, Qt::NoModifier, 12},
    {"VK_BROWSER_BACK", Qt::Key_Back, Qt::NoModifier, 13},
    {"VK_BROWSER_HOME", Qt::Key_HomePage, Qt::NoModifier, 14},
    {"VK_VOLUME_UP", Qt::Key_VolumeUp, Qt::NoModifier, 15},
    {"VK_VOLUME_MUTE", Qt::Key_VolumeMute, Qt::NoModifier, 16},
    {"VK_MEDIA_PLAY_PAUSE", Qt::Key_MediaTogglePlayPause, Qt::NoModifier, 17},
    {"VK_MEDIA_NEXT_TRACK", Qt::Key_MediaNext, Qt::NoModifier, 18},
    {"VK_LAUNCH_MAIL", Qt::Key_LaunchMail, Qt::NoModifier, 19},
    {"VK_LAUNCH_APP2", Qt::Key_Calculator, Qt::NoModifier, 20},
    // The keypad's digits are not the main block's: neither fires the other.
    {nullptr, Qt::Key_5, Qt::KeypadModifier, -1},
    {nullptr, Qt::Key_7, Qt::NoModifier, -1},
    // The keypad's Enter is Enter.
    {nullptr, Qt::Key_Enter, Qt::KeypadModifier, 2},
    // The main block's plus is no keypad key.
    {nullptr, Qt::Key_Plus, Qt::NoModifier, -1},
};

// The text a key types, as the keyboard gives it with the key.
QString textOf(Qt::Key key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return "\r";
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QString(QChar(key)).toLower();
    return QString();
}

// Each binding clicks a button of its own: speed-dial ids from 15 on.
constexpr int kFirstId = 15;

class LocalHotKeysTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        create();
        for (const LocalKeyCase& c : kCases) {
            if (!c.keyName)
                continue;
            HotKeyConf b;
            b.keyCode = c.keyName;
            b.modifiers = 0;
            b.global = false;
            b.action.type = HotKeyConf::Action::TYPE_BUTTON;
            b.action.id = kFirstId + c.binding;
            appSettings.hotkeyConf.push_back(b);
        }
        frmMain->show();
        frmMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
        QComboBox* number = child<QComboBox>(frmMain, "cbCallURI");
        number->setFocus();
        ASSERT_TRUE(
            QTest::qWaitFor([number] { return QApplication::focusWidget() == number; }, 5000));
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        drain();
    }
};

TEST_F(LocalHotKeysTest, EveryKeyReachesItsBindingWhileTheNumberBoxHasTheFocus)
{
    for (const LocalKeyCase& c : kCases) {
        const std::string name = c.keyName ? c.keyName : "(unbound)";
        // A marker click in between, so the anti-repeat never hides a key.
        frmMain->ClickProgrammableButton(7);
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), c.key, textOf(c.key),
                            c.modifiers);
        EXPECT_EQ(frmMain->LastProgrammableBtnClick(), c.binding < 0 ? 7 : kFirstId + c.binding)
            << name << " key " << std::hex << c.key << " modifiers " << c.modifiers.toInt();
        // Forget the key, as a second later.
        child<QTimer>(frmMain, "tmrAntirepeat")->setInterval(0);
        child<QTimer>(frmMain, "tmrAntirepeat")->start();
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !child<QTimer>(frmMain, "tmrAntirepeat")->isActive(); }, 5000));
        child<QTimer>(frmMain, "tmrAntirepeat")->setInterval(1000);
    }
}

TEST_F(LocalHotKeysTest, TheKeyStillReachesTheBox)
{
    child<QComboBox>(frmMain, "cbCallURI")->clearEditText();
    frmMain->ClickProgrammableButton(7);
    QTest::keyClicks(child<QComboBox>(frmMain, "cbCallURI"), "5");
    EXPECT_EQ(child<QComboBox>(frmMain, "cbCallURI")->currentText(), "5");
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), kFirstId + 1);
    // Within the anti-repeat time the same key only types.
    frmMain->ClickProgrammableButton(7);
    QTest::keyClicks(child<QComboBox>(frmMain, "cbCallURI"), "5");
    EXPECT_EQ(child<QComboBox>(frmMain, "cbCallURI")->currentText(), "55");
    EXPECT_EQ(frmMain->LastProgrammableBtnClick(), 7);
}

} // namespace
