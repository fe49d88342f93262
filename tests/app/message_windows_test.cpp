/*
 * Drives the message windows through SimpleMessages as the engine and the user would, and checks
 * which window gets a text, what is queued for sending and how results are shown. An incoming
 * message or a Send() finds its window by target or opens a new one, and typed text leaves as a
 * SEND_MESSAGE command that drain() collects. The requestUid in that command links a later
 * OnMessageStatus() to its window. The windows belong to no fixture object, so TearDown closes
 * them all before the main fixture goes.
 */
#include "app/FormMessage.h"
#include "app/SimpleMessages.h"
#include "engine/queues/Command.h"
#include "engine/queues/ControlQueue.h"
#include "tests/app/MainWindowFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class MessageWindowsTest : public MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        appSettings.uaConf.accounts[0].reg_server = "pbx.example";
        drain();
    }
    void TearDown() override
    {
        SimpleMessages::CloseAll();
        // Lets events posted by the closing windows be handled while the fixture they may refer to
        // still exists.
        QCoreApplication::processEvents();
        MainWindowTest::TearDown();
    }
};

TEST_F(MessageWindowsTest, OneWindowPerSenderAndABareNumberMatchesItsUri)
{
    // SimpleMessages counts a window created directly as well, so the incoming messages find this
    // one and open none of their own. CloseAll() in TearDown closes it.
    auto* mine = new TfrmMessage();
    mine->edTarget->setText("100");
    EXPECT_EQ(mine->windowTitle(), "Text: 100");
    SimpleMessages::OnIncomingMessage("sip:100@pbx.example", "text/plain", "<b>hi</b>");
    SimpleMessages::OnIncomingMessage("sip:100@pbx.example", "text/plain", "again");
    EXPECT_EQ(SimpleMessages::CountWindows(), 1u);
    const QString shown = mine->memoMain->toPlainText();
    // The tags must be readable as text: a received message is shown literally and never rendered
    // as markup.
    EXPECT_NE(shown.indexOf("<b>hi</b>"), -1) << shown.toStdString();
    EXPECT_NE(shown.indexOf("again"), -1);
    // A received message locks the target of a window opened by the user.
    mine->edTarget->setText("200");
    // The field can still be edited, but the window keeps the target it was locked to.
    EXPECT_EQ(mine->target, "100");
    EXPECT_TRUE(mine->edTarget->isEnabled());
}

TEST_F(MessageWindowsTest, TwentySixIncomingWindowsAtMost)
{
    // Senders 1000 to 1025 open 26 windows, which reaches the limit; sender 2000 is then the first
    // to be refused.
    for (int i = 0; i < 26; i++)
        SimpleMessages::OnIncomingMessage("sip:" + std::to_string(1000 + i) + "@pbx.example",
                                          "text/plain", "x");
    EXPECT_EQ(SimpleMessages::CountIncomingWindows(), 26u);
    SimpleMessages::OnIncomingMessage("sip:2000@pbx.example", "text/plain", "dropped");
    EXPECT_EQ(SimpleMessages::CountIncomingWindows(), 26u);
    EXPECT_EQ(count("Limit for MESSAGE windows for incoming transactions exceeded, ignoring "
                    "incoming message\n"),
              1);
    // A known sender still gets through; closing one lets a new one in.
    SimpleMessages::OnIncomingMessage("sip:1000@pbx.example", "text/plain", "known");
    // The count is still 1, so the message from the known sender was not refused: the limit
    // applies to opening windows, not to messages.
    EXPECT_EQ(count("Limit for MESSAGE windows"), 1);
    SimpleMessages::FindByTarget("sip:1000@pbx.example")->close();
    SimpleMessages::OnIncomingMessage("sip:2000@pbx.example", "text/plain", "now");
    EXPECT_NE(SimpleMessages::FindByTarget("sip:2000@pbx.example"), nullptr);
}

TEST_F(MessageWindowsTest, SendResultsByCode)
{
    SimpleMessages::Send("100", "first", true);
    TfrmMessage* w = SimpleMessages::FindByTarget("100");
    ASSERT_NE(w, nullptr);
    std::vector<Command> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, Command::SEND_MESSAGE);
    EXPECT_EQ(sent[0].target, "100");
    EXPECT_EQ(sent[0].text, "first");
    EXPECT_FALSE(w->edTarget->isEnabled());
    const int uid = sent[0].requestUid;
    // Code 200 is silent, while 202 is shown because it means accepted, not delivered. An empty
    // reason drops the comma and the text after it. A nonzero error takes precedence over the
    // code, so {110, 200} reports error 110.
    struct Case
    {
        int error, code;
        const char* reason;
        const char* line; // nullptr: nothing shown
    } const cases[] = {
        {0, 200, "OK", nullptr},
        {0, 202, "Accepted", "Received SIP/202 answer, Accepted"},
        {0, 404, "", "Received SIP/404 answer"},
        {110, 200, "", "Error 110 sending request"},
    };
    for (const Case& c : cases) {
        w->SetText("again");
        w->SendText();
        // at(0) throws if nothing was queued, which ends the test instead of reading past the end
        // of an empty vector.
        const int id = drain().at(0).requestUid;
        const QString before = w->memoMain->toPlainText();
        SimpleMessages::OnMessageStatus(id, c.error, c.code, c.reason);
        // New text is only appended, so cutting off the old length leaves exactly what this result
        // added.
        const QString added = w->memoMain->toPlainText().mid(before.size());
        if (c.line)
            EXPECT_NE(added.indexOf(c.line), -1) << added.toStdString();
        else
            EXPECT_TRUE(added.isEmpty()) << added.toStdString();
    }
    // The first request's result, then a second one for it: only logged.
    SimpleMessages::OnMessageStatus(uid, 0, 202, "");
    const QString before = w->memoMain->toPlainText();
    SimpleMessages::OnMessageStatus(uid, 0, 202, "");
    EXPECT_EQ(w->memoMain->toPlainText(), before);
    EXPECT_EQ(count("MessageStatus: requestUid = " + std::to_string(uid)), 2);
}

TEST_F(MessageWindowsTest, EnterSendsUnlessToggledAndEmptyInputSendsNothing)
{
    SimpleMessages::Send("100", "", false);
    TfrmMessage* w = SimpleMessages::FindByTarget("100");
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w->memoInput, Qt::Key_Return);
    EXPECT_TRUE(drain().empty());
    QTest::keyClicks(w->memoInput, "a");
    // Ctrl+Return puts a line break into the text, so the plain Return after "b" sends both lines
    // as one message, "a\nb".
    QTest::keyClick(w->memoInput, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(w->memoInput, "b");
    QTest::keyClick(w->memoInput, Qt::Key_Return);
    std::vector<Command> sent = drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "a\nb");
    // Reverses the meaning of a plain Return: it now adds a line break, leaving "c\n" in the input
    // and nothing in the queue.
    QTest::mouseClick(w->btnSendOnEnter, Qt::LeftButton);
    QTest::keyClicks(w->memoInput, "c");
    QTest::keyClick(w->memoInput, Qt::Key_Return);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(w->memoInput->toPlainText(), "c\n");
    // 3000 characters are more than the input takes; the text is cut to kMaxInput, not refused.
    w->SetText(std::string(3000, 'x'));
    EXPECT_EQ(w->memoInput->toPlainText().size(), TfrmMessage::kMaxInput);
}

TEST(MessageLinks, OnlyWebMailAndPhoneSchemesOpen)
{
    for (const char* ok : {"http://a", "https://a", "mailto:a@b", "sip:1@b", "sips:1@b", "tel:+1"})
        EXPECT_TRUE(TfrmMessage::IsOpenableLink(ok)) << ok;
    // The last two have no scheme at all and must be refused like those with an unlisted one.
    for (const char* no :
         {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "/bin/sh", ""})
        EXPECT_FALSE(TfrmMessage::IsOpenableLink(no)) << no;
}

TEST_F(MessageWindowsTest, CloseAllClosesEvery)
{
    SimpleMessages::Send("1", "", false);
    SimpleMessages::Send("2", "", false);
    SimpleMessages::OnIncomingMessage("sip:3@pbx.example", "text/plain", "x");
    // Windows opened for sending and for receiving are counted together, and CloseAll() has to
    // close both kinds.
    EXPECT_EQ(SimpleMessages::CountWindows(), 3u);
    SimpleMessages::CloseAll();
    EXPECT_EQ(SimpleMessages::CountWindows(), 0u);
}

} // namespace
