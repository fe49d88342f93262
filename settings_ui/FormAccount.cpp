/*
 * Builds the controls for one account and ties them to the record through acc, which the handlers
 * read when they run, so a rebound pointer takes effect without reconnecting. The constructor's
 * order matters: controls are created with preset texts, then the handlers are connected, then the
 * record is copied into the controls. The presets therefore never reach the record, while
 * filled-in values that differ from them pass through the handlers. Edits store their text or a
 * converted number at each change; a hide box stores its flag and, when unchecked, empties the
 * text it guards.
 */
#include "settings_ui/FormAccount.h"

#include "settings_ui/FieldConvert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

using namespace FieldConvert;

namespace {

// Stored when the text is not a number, so an emptied edit gives 60; a typed 0 is kept.
constexpr int kDefaultExpires = 60;
constexpr int kDefaultPtime = 20;
// Both ends are allowed: 1 and 200 stay as they are, while 0 and 201 are replaced by
// kDefaultPtime.
constexpr int kPtimeMin = 1;
constexpr int kPtimeMax = 200;

QLineEdit* newEdit(QWidget* parent, const char* name, const QFont& font)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFont(font);
    return edit;
}

QCheckBox* newHideBox(QWidget* parent, const char* name)
{
    auto* box = new QCheckBox("Hide/do not store in file", parent);
    box->setObjectName(name);
    return box;
}

QLabel* newLabel(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The account must not be null: BuildControls already reads it for the expiry hint. The index
// counts from zero and is used only for the caption.
TfrmAccount::TfrmAccount(QWidget* parent, int index, UaConf::Account* account)
    : QWidget(parent), acc(account)
{
    setObjectName("frmAccount");
    setWindowTitle("Account");
    BuildControls();
    ConnectHandlers();
    FillFromRecord(index);
}

void TfrmAccount::BuildControls()
{
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::TypeWriter);

    gbAccount = new QGroupBox(this);
    gbAccount->setObjectName("gbAccount");
    gbAccount->hide();

    edRegServer = newEdit(this, "edRegServer", fixed);
    cbTransport = new QComboBox(this);
    cbTransport->setObjectName("cbTransport");
    // The handler casts the item index straight to TRANSPORT_TYPE, so the items must stay in the
    // order of the enum's values; FillFromRecord also expects TCP at index 1.
    cbTransport->addItems({"UDP", "TCP"});
    edUser = newEdit(this, "edUser", fixed);
    edPassword = newEdit(this, "edPassword", fixed);
    // Never readable on screen; Qt also keeps it from the clipboard and from
    // accessibility clients in this mode.
    edPassword->setEchoMode(QLineEdit::Password);
    edExpires = newEdit(this, "edExpires", fixed);
    edExpires->setText("0");
    edDisplayName = newEdit(this, "edDisplayName", fixed);
    edAuthUser = newEdit(this, "edAuthUser", fixed);
    edCuser = newEdit(this, "edCuser", fixed);
    edStunServer = newEdit(this, "edStunServer", fixed);
    edOutbound1 = newEdit(this, "edOutbound1", fixed);
    cbDtmfTxFormat = new QComboBox(this);
    cbDtmfTxFormat->setObjectName("cbDtmfTxFormat");
    // The item's position is the number stored in dtmf_tx_format (0 to 2), so reordering the items
    // would change the meaning of stored settings.
    cbDtmfTxFormat->addItems({"RFC2833", "SIP INFO / dtmf-relay", "inband"});
    chbAnswerAny =
        new QCheckBox("Answer any call/message with this account (use as \"local account\")", this);
    chbAnswerAny->setObjectName("chbAnswerAny");
    edPtime = newEdit(this, "edPtime", fixed);
    edPtime->setText("20");
    chbHideRegServer = newHideBox(this, "chbHideRegServer");
    chbHideUser = newHideBox(this, "chbHideUser");
    chbHidePassword = newHideBox(this, "chbHidePassword");
    chbHideDisplayName = newHideBox(this, "chbHideDisplayName");
    chbHideAuthUser = newHideBox(this, "chbHideAuthUser");
    chbHideCuser = newHideBox(this, "chbHideCuser");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    int row = 0;
    // Puts the label in column 0, the field in column 1 and an optional widget in column 2. The
    // row counter is shared by reference with the direct addWidget calls below, which must advance
    // it themselves or the next row would land on top of theirs.
    auto add = [&](const char* label, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(newLabel(this, label, field), row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    add("SIP/registration server", edRegServer, chbHideRegServer);
    add("Transport", cbTransport);
    add("User", edUser, chbHideUser);
    add("Password", edPassword, chbHidePassword);
    lblExpiresHint = newLabel(this, "0 = no registration", edExpires);
    lblExpiresHint->setObjectName("lblExpiresHint");
    auto* expiresHints = new QWidget(this);
    auto* hintsLayout = new QHBoxLayout(expiresHints);
    hintsLayout->setContentsMargins(0, 0, 0, 0);
    hintsLayout->addWidget(newLabel(expiresHints, "e.g. 60", edExpires));
    hintsLayout->addWidget(lblExpiresHint);
    add("Registration Expires", edExpires, expiresHints);
    auto* extra =
        new QLabel("Extra settings (typically can be left empty or with default values)", this);
    grid->addWidget(extra, row++, 0, 1, 3);
    add("Display name", edDisplayName, chbHideDisplayName);
    add("Authentication user", edAuthUser, chbHideAuthUser);
    grid->addWidget(newLabel(this, "(fill if different than User)", edAuthUser), row++, 1);
    add("\"Contact\" user", edCuser, chbHideCuser);
    add("STUN server", edStunServer);
    add("Outbound proxy", edOutbound1);
    add("DTMF TX method", cbDtmfTxFormat);
    grid->addWidget(chbAnswerAny, row++, 0, 1, 3);
    add("ptime", edPtime);
    // Needed here because a stored expiry of 0 changes nothing when it is filled in over the
    // preset "0": no signal comes, and the hint would miss its bold font.
    UpdateExpiresHint();
}

void TfrmAccount::ConnectHandlers()
{
    // The member pointer selects the string to write, so one lambda serves all the plain text
    // fields. The inner handler copies it, since this function's locals are gone by the time a
    // signal arrives.
    auto text = [this](QLineEdit* edit, std::string UaConf::Account::*field) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, field](const QString& t) { acc->*field = ToText(t); });
    };
    text(edRegServer, &UaConf::Account::reg_server);
    text(edUser, &UaConf::Account::user);
    text(edPassword, &UaConf::Account::pwd);
    text(edDisplayName, &UaConf::Account::display_name);
    text(edAuthUser, &UaConf::Account::auth_user);
    text(edCuser, &UaConf::Account::cuser);
    text(edStunServer, &UaConf::Account::stun_server);
    text(edOutbound1, &UaConf::Account::outbound1);

    connect(edExpires, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The record is written before the hint is refreshed, because the hint reads reg_expires
        // from it. "300" stores 300, "abc" stores 60.
        acc->reg_expires = ToInt(t, kDefaultExpires);
        UpdateExpiresHint();
    });
    connect(edPtime, &QLineEdit::textChanged, this, [this](const QString& t) {
        // A number out of range becomes the default, not the nearest limit: "250" stores 20, not
        // 200. The edit itself keeps the typed text.
        acc->ptime = Bounded(ToInt(t, kDefaultPtime), kPtimeMin, kPtimeMax, kDefaultPtime);
    });
    connect(chbAnswerAny, &QCheckBox::toggled, this, [this](bool on) { acc->answer_any = on; });

    // Only the user's choice of an item writes the record.
    connect(cbTransport, &QComboBox::activated, this, [this](int index) {
        acc->transport = static_cast<UaConf::Account::TRANSPORT_TYPE>(index);
    });
    connect(cbDtmfTxFormat, &QComboBox::activated, this,
            [this](int index) { acc->dtmf_tx_format = index; });

    // Unchecking a hide box clears the field in the record at once (the edit
    // keeps its text until edited); checking only keeps it out of the file.
    auto hide = [this](QCheckBox* box, bool UaConf::Account::*flag,
                       std::string UaConf::Account::*field) {
        // Flag and text are member pointers captured by value; each call below must pair a flag
        // with its own text, or unchecking one box would empty another field.
        connect(box, &QCheckBox::toggled, this, [this, flag, field](bool on) {
            acc->*flag = on;
            if (!on)
                (acc->*field).clear();
        });
    };
    hide(chbHideRegServer, &UaConf::Account::hide_reg_server, &UaConf::Account::reg_server);
    hide(chbHideUser, &UaConf::Account::hide_user, &UaConf::Account::user);
    hide(chbHidePassword, &UaConf::Account::hide_pwd, &UaConf::Account::pwd);
    hide(chbHideDisplayName, &UaConf::Account::hide_display_name, &UaConf::Account::display_name);
    hide(chbHideAuthUser, &UaConf::Account::hide_auth_user, &UaConf::Account::auth_user);
    hide(chbHideCuser, &UaConf::Account::hide_cuser, &UaConf::Account::cuser);
}

void TfrmAccount::FillFromRecord(int index)
{
    // Index 0 gives "Account #01".
    gbAccount->setTitle(QString::asprintf("Account #%02d", index + 1));

    // Reads the flags first: the handlers of the boxes write back the same
    // flags, and the record's texts are only read afterwards.
    const UaConf::Account shown = *acc;
    // The boxes start unchecked, and setChecked emits toggled only on a change. A false flag
    // therefore never reaches the handler's clear() here, and the record's text survives the
    // filling.
    chbHideRegServer->setChecked(shown.hide_reg_server);
    chbHideUser->setChecked(shown.hide_user);
    chbHideDisplayName->setChecked(shown.hide_display_name);
    chbHideAuthUser->setChecked(shown.hide_auth_user);
    chbHideCuser->setChecked(shown.hide_cuser);
    chbHidePassword->setChecked(shown.hide_pwd);

    // When the flag is set, the text stays in the record although its edit is empty, until the
    // user types in the edit or unchecks the box.
    if (!shown.hide_reg_server)
        edRegServer->setText(FromText(shown.reg_server));
    if (!shown.hide_user)
        edUser->setText(FromText(shown.user));
    if (!shown.hide_display_name)
        edDisplayName->setText(FromText(shown.display_name));
    if (!shown.hide_auth_user)
        edAuthUser->setText(FromText(shown.auth_user));
    if (!shown.hide_cuser)
        edCuser->setText(FromText(shown.cuser));
    if (!shown.hide_pwd)
        edPassword->setText(FromText(shown.pwd));

    // Any transport other than TCP is shown as UDP.
    cbTransport->setCurrentIndex(shown.transport == UaConf::Account::TRANSPORT_TCP ? 1 : 0);
    edExpires->setText(FromInt(shown.reg_expires));
    chbAnswerAny->setChecked(shown.answer_any);
    edPtime->setText(FromInt(shown.ptime));
    edStunServer->setText(FromText(shown.stun_server));
    edOutbound1->setText(FromText(shown.outbound1));
    // With three items, 0 to 2 select themselves. Any other number, such as 5 or -1, shows the
    // first item, since an index without an item would leave the list blank.
    const bool known = shown.dtmf_tx_format >= 0 && shown.dtmf_tx_format < cbDtmfTxFormat->count();
    cbDtmfTxFormat->setCurrentIndex(known ? shown.dtmf_tx_format : 0);
}

// Judges the record, not the edit's text, so callers must store the expiry first. An emptied edit
// counts as 60 and the hint is not bold.
void TfrmAccount::UpdateExpiresHint()
{
    QFont f = lblExpiresHint->font();
    f.setBold(acc->reg_expires == 0);
    lblExpiresHint->setFont(f);
}
