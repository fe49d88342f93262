// The account panel: every change reaches its record at once, the fill
// runs the edit and check-box handlers but not the combo ones, the hide
// flags, the password never readable; and the panels of the window's
// account page, one per account at every show, none after closing.
#include "settings_ui/FormAccount.h"
#include "settings_ui/pages/AccountPage.h"
#include "tests/settings_ui/SettingsWindowDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <memory>

namespace {

// Fixture with one account record and the panel that edits it through a pointer. A test fills the
// record first and then calls build(), because the panel reads the record while it is constructed;
// a later change to the record would not be seen by the edits.
class AccountPanel : public ::testing::Test
{
  protected:
    // The panel has no parent, so the unique_ptr alone owns it. Calling it again replaces the
    // panel; the new one is constructed before the old one is destroyed, and both point at the
    // same record for that moment.
    void build() { panel = std::make_unique<TfrmAccount>(nullptr, 0, &account); }
    // Replaces the edit's content with key events, so the change handlers run as they do for a
    // user. Characters arrive one at a time: "201" passes through "2" and "20" first, and the
    // record holds the result of the last one. An empty text would send no key at all, so
    // Backspace deletes the selection instead.
    void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    // Declared before the panel and therefore destroyed after it, so the panel's pointer stays
    // valid for the panel's whole life.
    UaConf::Account account;
    std::unique_ptr<TfrmAccount> panel;
};

// Putting the stored number into the edit already counts as a change, so merely building the panel
// corrects a record that is out of range.
TEST_F(AccountPanel, FillingRunsTheEditHandlersSoAStoredPtimeOfZeroBecomes20)
{
    struct Case
    {
        int stored;
        int after;
    };
    // Accepted are 1 to 200, both ends included; 0, 201 and -4 fall back to 20 and are not clamped
    // to the nearer end.
    const Case cases[] = {{0, 20}, {201, 20}, {-4, 20}, {1, 1}, {200, 200}, {20, 20}, {55, 55}};
    for (const Case& c : cases) {
        // The build of the previous case has written into the record, so each case starts from a
        // fresh one.
        account = UaConf::Account();
        account.ptime = c.stored;
        build();
        EXPECT_EQ(account.ptime, c.after) << c.stored;
        // The correction is not shown: for a stored 0 the record now says 20 while the edit still
        // reads 0.
        EXPECT_EQ(panel->edPtime->text().toInt(), c.stored) << c.stored;
    }
}

TEST_F(AccountPanel, FillingRunsNoComboHandlerSoADtmfMethodOf5Stays)
{
    // 5 has no entry of its own, so the box falls back to its first entry. Had the fill run the
    // box's handler, the record would now hold that entry's index, 0.
    account.dtmf_tx_format = 5;
    account.transport = UaConf::Account::TRANSPORT_TCP;
    build();
    EXPECT_EQ(panel->cbDtmfTxFormat->currentText(), "RFC2833");
    EXPECT_EQ(account.dtmf_tx_format, 5);
    EXPECT_EQ(panel->cbTransport->currentText(), "TCP");
    // The user's choice is stored.
    panel->cbDtmfTxFormat->setFocus();
    // One step down from index 0 selects index 1, and this time the handler stores it over the 5.
    QTest::keyClick(panel->cbDtmfTxFormat, Qt::Key_Down);
    EXPECT_EQ(account.dtmf_tx_format, 1);
    panel->cbTransport->setFocus();
    QTest::keyClick(panel->cbTransport, Qt::Key_Up);
    EXPECT_EQ(account.transport, UaConf::Account::TRANSPORT_UDP);
}

TEST_F(AccountPanel, TypedNumbersAndTheirFallbacks)
{
    build();
    struct Case
    {
        QLineEdit* TfrmAccount::*edit;
        const char* text;
        int UaConf::Account::*field;
        int stored;
    };
    // The rows share one panel, so their order matters: the empty text needs a non-empty edit
    // before it, here the "0", or Backspace would change nothing and no handler would run. Zero is
    // a valid expiry and is kept, whereas a zero ptime becomes 20.
    const Case cases[] = {
        {&TfrmAccount::edExpires, "abc", &UaConf::Account::reg_expires, 60},
        {&TfrmAccount::edExpires, "0", &UaConf::Account::reg_expires, 0},
        {&TfrmAccount::edExpires, "", &UaConf::Account::reg_expires, 60},
        {&TfrmAccount::edExpires, "3600", &UaConf::Account::reg_expires, 3600},
        {&TfrmAccount::edPtime, "0", &UaConf::Account::ptime, 20},
        {&TfrmAccount::edPtime, "201", &UaConf::Account::ptime, 20},
        {&TfrmAccount::edPtime, "x", &UaConf::Account::ptime, 20},
        {&TfrmAccount::edPtime, "200", &UaConf::Account::ptime, 200},
        {&TfrmAccount::edPtime, "30", &UaConf::Account::ptime, 30},
    };
    for (const Case& c : cases) {
        type(panel.get()->*c.edit, c.text);
        EXPECT_EQ(account.*c.field, c.stored) << c.text;
    }
}

// The hint has to be right both after the fill and after each edit, so the test looks at a fresh
// panel and at typed text.
TEST_F(AccountPanel, ExpiryHintIsBoldExactlyWhileExpiryIsZero)
{
    account.reg_expires = 0;
    build();
    EXPECT_TRUE(panel->lblExpiresHint->font().bold());
    type(panel->edExpires, "120");
    EXPECT_FALSE(panel->lblExpiresHint->font().bold());
    type(panel->edExpires, "0");
    EXPECT_TRUE(panel->lblExpiresHint->font().bold());
    // Text that is no number is stored as 60, not 0, so the hint loses its bold type.
    type(panel->edExpires, "junk");
    EXPECT_FALSE(panel->lblExpiresHint->font().bold());

    // A second panel, filled with a non-zero value, shows that the plain font comes from the fill
    // as well and not just from typing.
    account.reg_expires = 600;
    build();
    EXPECT_FALSE(panel->lblExpiresHint->font().bold());
}

TEST_F(AccountPanel, EveryTextFieldIsWrittenOnEachChange)
{
    build();
    struct Case
    {
        QLineEdit* TfrmAccount::*edit;
        std::string UaConf::Account::*field;
    };
    const Case cases[] = {
        {&TfrmAccount::edRegServer, &UaConf::Account::reg_server},
        {&TfrmAccount::edUser, &UaConf::Account::user},
        {&TfrmAccount::edPassword, &UaConf::Account::pwd},
        {&TfrmAccount::edDisplayName, &UaConf::Account::display_name},
        {&TfrmAccount::edAuthUser, &UaConf::Account::auth_user},
        {&TfrmAccount::edCuser, &UaConf::Account::cuser},
        {&TfrmAccount::edStunServer, &UaConf::Account::stun_server},
        {&TfrmAccount::edOutbound1, &UaConf::Account::outbound1},
    };
    for (const Case& c : cases) {
        // The blank inside the text must survive, and so must the one left at the end once
        // Backspace has removed the "c": the handlers store the text untrimmed.
        type(panel.get()->*c.edit, "ab c");
        EXPECT_EQ(account.*c.field, "ab c");
        QTest::keyClick(panel.get()->*c.edit, Qt::Key_Backspace);
        EXPECT_EQ(account.*c.field, "ab ");
    }
    // The panel's outbound edit belongs to outbound1; typing there must not spill into the second
    // field.
    EXPECT_TRUE(account.outbound2.empty());
}

TEST_F(AccountPanel, AnswerAnyFollowsTheSpaceBar)
{
    build();
    panel->chbAnswerAny->setFocus();
    QTest::keyClick(panel->chbAnswerAny, Qt::Key_Space);
    EXPECT_TRUE(account.answer_any);
    QTest::keyClick(panel->chbAnswerAny, Qt::Key_Space);
    EXPECT_FALSE(account.answer_any);
}

TEST_F(AccountPanel, AHiddenPasswordIsNotShownAndStaysInTheRecord)
{
    account.pwd = "s3cret";
    account.hide_pwd = true;
    build();
    // The edit stays empty for a hidden password, and that emptiness must not be written back, or
    // opening the panel would already wipe the stored value.
    EXPECT_TRUE(panel->edPassword->text().isEmpty());
    EXPECT_TRUE(panel->chbHidePassword->isChecked());
    EXPECT_EQ(account.pwd, "s3cret");
    // Unchecking clears the stored password; what is typed then is stored.
    QTest::mouseClick(panel->chbHidePassword, Qt::LeftButton, {},
                      QPoint(4, panel->chbHidePassword->height() / 2));
    // The click goes 4 pixels from the left edge, where the box's indicator is drawn. Since
    // unticking empties the record, it cannot be used to bring a hidden password onto the screen.
    EXPECT_FALSE(account.hide_pwd);
    EXPECT_TRUE(account.pwd.empty());
    type(panel->edPassword, "next");
    EXPECT_EQ(account.pwd, "next");
}

// Uses one key press to hide and one to show again, for each field that has a hide flag. The STUN
// and outbound fields have no row here.
TEST_F(AccountPanel, HideBoxCheckedAndUncheckedClearsTheFieldButNotTheEdit)
{
    struct Case
    {
        QCheckBox* TfrmAccount::*box;
        QLineEdit* TfrmAccount::*edit;
        bool UaConf::Account::*flag;
        std::string UaConf::Account::*field;
    };
    const Case cases[] = {
        {&TfrmAccount::chbHideRegServer, &TfrmAccount::edRegServer,
         &UaConf::Account::hide_reg_server, &UaConf::Account::reg_server},
        {&TfrmAccount::chbHideUser, &TfrmAccount::edUser, &UaConf::Account::hide_user,
         &UaConf::Account::user},
        {&TfrmAccount::chbHidePassword, &TfrmAccount::edPassword, &UaConf::Account::hide_pwd,
         &UaConf::Account::pwd},
        {&TfrmAccount::chbHideDisplayName, &TfrmAccount::edDisplayName,
         &UaConf::Account::hide_display_name, &UaConf::Account::display_name},
        {&TfrmAccount::chbHideAuthUser, &TfrmAccount::edAuthUser, &UaConf::Account::hide_auth_user,
         &UaConf::Account::auth_user},
        {&TfrmAccount::chbHideCuser, &TfrmAccount::edCuser, &UaConf::Account::hide_cuser,
         &UaConf::Account::cuser},
    };
    for (const Case& c : cases) {
        account = UaConf::Account();
        account.*c.field = "kept";
        build();
        QCheckBox* box = panel.get()->*c.box;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_TRUE(account.*c.flag);
        // Ticking changes the flag alone; the value is lost at the second press, when the box is
        // unticked.
        EXPECT_EQ(account.*c.field, "kept");
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_FALSE(account.*c.flag);
        EXPECT_TRUE((account.*c.field).empty());
        // After the unticking, edit and record disagree: the edit still reads "kept" while the
        // field is empty, until something is typed.
        EXPECT_EQ((panel.get()->*c.edit)->text(), "kept");
    }
}

TEST_F(AccountPanel, HiddenFieldsStayEmptyOthersAreShown)
{
    account.reg_server = "srv";
    account.user = "u";
    account.display_name = "Dn";
    account.auth_user = "au";
    account.cuser = "cu";
    account.hide_user = true;
    account.hide_cuser = true;
    account.stun_server = "stun";
    account.outbound1 = "ob";
    build();
    EXPECT_EQ(panel->edRegServer->text(), "srv");
    EXPECT_TRUE(panel->edUser->text().isEmpty());
    EXPECT_EQ(panel->edDisplayName->text(), "Dn");
    EXPECT_EQ(panel->edAuthUser->text(), "au");
    EXPECT_TRUE(panel->edCuser->text().isEmpty());
    EXPECT_EQ(panel->edStunServer->text(), "stun");
    EXPECT_EQ(panel->edOutbound1->text(), "ob");
    // A blank edit says nothing about the record; the hidden values are still stored unchanged.
    EXPECT_EQ(account.user, "u");
    EXPECT_EQ(account.cuser, "cu");
    // Titles count from one with two digits, so index 0 gives #01.
    EXPECT_EQ(panel->gbAccount->title(), "Account #01");
    // The panel is never shown in these tests, so isVisible() would be false for any child.
    // isVisibleTo() asks whether the box would appear if the panel did, and so proves that the box
    // itself is hidden.
    EXPECT_FALSE(panel->gbAccount->isVisibleTo(panel.get()));
}

TEST_F(AccountPanel, PasswordIsNeverReadable)
{
    account.pwd = "s3cret";
    build();
    EXPECT_EQ(panel->edPassword->echoMode(), QLineEdit::Password);
    // displayText() is what the edit paints, mask characters here; text() would still return the
    // password.
    EXPECT_EQ(panel->edPassword->displayText().indexOf("s3cret"), -1);
    EXPECT_TRUE(panel->edPassword->toolTip().isEmpty());
    EXPECT_EQ(panel->edPassword->accessibleName().indexOf("s3cret"), -1);
    EXPECT_EQ(panel->edPassword->accessibleDescription().indexOf("s3cret"), -1);
    for (QWidget* w : panel->findChildren<QWidget*>())
        EXPECT_EQ(w->toolTip().indexOf("s3cret"), -1) << w->objectName().toStdString();
}

using AccountPage_ = SettingsWindowTest;

TEST_F(AccountPage_, OnePanelPerAccountAtEveryShowNoneAfterClosing)
{
    // The accounts are set before open(), because the window works on its own copy of the
    // settings, tmpSettings.
    appSettings.uaConf.accounts.resize(2);
    appSettings.uaConf.accounts[1].user = "second";
    open();
    // The page outlives its panels, so this pointer is used again after the window was closed and
    // reopened. The cast is unchecked: the name must belong to the account page.
    auto* page = static_cast<AccountPage*>(window.Page("tsAccount"));
    ASSERT_EQ(page->Panels().size(), 2u);
    EXPECT_EQ(page->Panels()[1]->edUser->text(), "second");
    EXPECT_EQ(page->Panels()[1]->gbAccount->title(), "Account #02");
    EXPECT_EQ(page->Panels()[0]->Account(), &window.tmpSettings.uaConf.accounts[0]);
    window.reject();
    EXPECT_TRUE(page->Panels().empty());
    // Searching the widget tree by object name also finds a panel that has left the page's list
    // but has not been deleted yet.
    EXPECT_TRUE(window.findChildren<QWidget*>("frmAccount").isEmpty());

    // A shorter list at the next show must give fewer panels, with none left from the first show.
    appSettings.uaConf.accounts.resize(1);
    open();
    EXPECT_EQ(page->Panels().size(), 1u);
    EXPECT_EQ(window.findChildren<QWidget*>("frmAccount").size(), 1);
    apply();
    EXPECT_TRUE(window.findChildren<QWidget*>("frmAccount").isEmpty());
}

TEST_F(AccountPage_, TypedAccountFieldsReachTheGlobalSettingsOnlyWithApply)
{
    open();
    auto* page = static_cast<AccountPage*>(window.Page("tsAccount"));
    TfrmAccount* panel = page->Panels().at(0);
    panel->edExpires->setFocus();
    panel->edExpires->selectAll();
    QTest::keyClicks(panel->edExpires, "120");
    // The typed value has reached the window's copy at most; the global settings still match the
    // saved ones.
    EXPECT_EQ(appSettings.uaConf.accounts[0].reg_expires, saved.uaConf.accounts[0].reg_expires);
    window.reject();
    EXPECT_TRUE(appSettings == saved);

    open();
    // Closing destroyed the earlier panels, so the pointer has to be fetched again.
    panel = page->Panels().at(0);
    panel->edExpires->setFocus();
    panel->edExpires->selectAll();
    QTest::keyClicks(panel->edExpires, "120");
    apply();
    EXPECT_EQ(appSettings.uaConf.accounts[0].reg_expires, 120);
}

// Growing the list moves the records: every panel still edits its own.
TEST_F(AccountPage_, AddedAccountsLeaveEveryPanelBoundToItsOwnRecord)
{
    open();
    auto* page = static_cast<AccountPage*>(window.Page("tsAccount"));
    EXPECT_FALSE(page->btnAddAccount->isVisibleTo(page));
    // The handler is called directly because the button is hidden. Six additions to the one
    // account present give seven.
    for (int i = 0; i < 6; ++i)
        page->btnAddAccountClick();
    ASSERT_EQ(page->Panels().size(), 7u);
    ASSERT_EQ(window.tmpSettings.uaConf.accounts.size(), 7u);
    for (size_t i = 0; i < page->Panels().size(); ++i) {
        TfrmAccount* panel = page->Panels()[i];
        // Records move to new addresses when the list grows, so a panel built earlier must have
        // been given its record's new address.
        EXPECT_EQ(panel->Account(), &window.tmpSettings.uaConf.accounts[i]);
        panel->edUser->setFocus();
        panel->edUser->selectAll();
        QTest::keyClicks(panel->edUser, QString("user%1").arg(i));
    }
    // Checked after the typing is finished, so that a panel writing into another one's record
    // shows up whichever of the two was typed first.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(window.tmpSettings.uaConf.accounts[i].user, "user" + std::to_string(i));
    EXPECT_EQ(page->Panels()[6]->gbAccount->title(), "Account #07");
    window.reject();
    EXPECT_TRUE(window.findChildren<QWidget*>("frmAccount").isEmpty());
    EXPECT_TRUE(appSettings == saved);
}

} // namespace
