/*
 * Shows the contact, pop-up and HTTP query settings in one grid. The constructor makes the widgets
 * and places them, Fill copies the settings into them and ReadBack copies them back, so a further
 * setting needs a line in each of the three. The file button changes only the text of the path
 * edit; the choice reaches the settings with the next ReadBack.
 */
#include "settings_ui/pages/ContactsPage.h"

#include "config/Settings.h"
#include "platform/Dialogs.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace FieldConvert;
using namespace PageWidgets;

ContactsPage::ContactsPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsContacts");
    edContactsFile = Edit(this, "edContactsFile");
    btnSelectContactsFile = Button(this, "btnSelectContactsFile", "...");
    chbContactsCheckIfFileUpdated =
        Check(this, "chbContactsCheckIfFileUpdated", "Check if file is updated every");
    edContactsCheckIfFileUpdated = Edit(this, "edContactsCheckIfFileUpdated");
    // The group box is the parent of its check boxes, as its own grid lays them out further down.
    auto* popup = new QGroupBox("Show contact popup if contact note is not empty", this);
    chbContactPopupShowOnIncoming =
        Check(popup, "chbContactPopupShowOnIncoming", "on incoming call");
    chbContactPopupShowOnOutgoing =
        Check(popup, "chbContactPopupShowOnOutgoing", "on outgoing call");
    auto* file = new QGroupBox("Open file associated with contact if set", this);
    chbContactOpenFileOnIncoming = Check(file, "chbContactOpenFileOnIncoming", "on incoming call");
    chbContactOpenFileOnOutgoing = Check(file, "chbContactOpenFileOnOutgoing", "on outgoing call");
    edContactHttpQuery = Edit(this, "edContactHttpQuery");
    // Stands only until Fill puts the stored query in its place, even an empty one.
    edContactHttpQuery->setText("https://www.google.com/search?q=[number]");
    // The order of the entries matters: Fill turns the stored mode into an index by a plain cast,
    // and ReadBack hands the index back. An entry inserted or moved here must match the values of
    // the mode's type.
    cbHttpQueryOpenMode = List(this, "cbHttpQueryOpenMode",
                               {"Manual only (HTTP query button)", "Automatic: on incoming call",
                                "Automatic: on accepting incoming call"});
    chbContactFilterUsingNote =
        Check(this, "chbContactFilterUsingNote", "Include \"Note\" field when filtering contacts");
    chbContactStoreNoteInSeparateFile =
        Check(this, "chbContactStoreNoteInSeparateFile",
              "Store contact note in file associated with contact entry");

    auto* p = new QGridLayout(popup);
    p->addWidget(chbContactPopupShowOnIncoming, 0, 0);
    p->addWidget(chbContactPopupShowOnOutgoing, 0, 1);
    auto* f = new QGridLayout(file);
    f->addWidget(chbContactOpenFileOnIncoming, 0, 0);
    f->addWidget(chbContactOpenFileOnOutgoing, 0, 1);

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(
        Label(this,
              "Contacts/phonebook JSON file (if empty: file from application directory is used)",
              edContactsFile),
        row++, 0, 1, 3);
    grid->addWidget(edContactsFile, row, 0, 1, 2);
    grid->addWidget(btnSelectContactsFile, row++, 2);
    grid->addWidget(chbContactsCheckIfFileUpdated, row, 0);
    grid->addWidget(edContactsCheckIfFileUpdated, row, 1);
    grid->addWidget(Label(this, "second(s)", edContactsCheckIfFileUpdated), row++, 2);
    grid->addWidget(popup, row++, 0, 1, 3);
    grid->addWidget(file, row++, 0, 1, 3);
    // The long caption wraps at the page's width rather than widen the page.
    QLabel* httpQuery =
        Label(this,
              "HTTP query (opens browser with last incoming phone number passed as parameter on "
              "action execute)",
              edContactHttpQuery);
    httpQuery->setWordWrap(true);
    grid->addWidget(httpQuery, row++, 0, 1, 3);
    grid->addWidget(edContactHttpQuery, row++, 0, 1, 3);
    grid->addWidget(Label(this, "HTTP query start", cbHttpQueryOpenMode), row, 0);
    grid->addWidget(cbHttpQueryOpenMode, row++, 1, 1, 2);
    grid->addWidget(chbContactFilterUsingNote, row++, 0, 1, 3);
    grid->addWidget(chbContactStoreNoteInSeparateFile, row++, 0, 1, 3);
    // By now row is the first unused line; it takes the spare height and keeps the widgets
    // together at the top.
    grid->setRowStretch(row, 1);
    // Spare width goes to the middle column, so the edits grow and the button keeps its size.
    grid->setColumnStretch(1, 1);

    connect(btnSelectContactsFile, &QPushButton::clicked, this,
            [this] { btnSelectContactsFileClick(); });
}

void ContactsPage::Fill(Settings& cfg)
{
    edContactsFile->setText(FromText(cfg.Contacts.File));
    chbContactsCheckIfFileUpdated->setChecked(cfg.Contacts.CheckIfFileUpdated);
    edContactsCheckIfFileUpdated->setText(FromUint(cfg.Contacts.CheckIfFileUpdatedPeriod));
    chbContactPopupShowOnIncoming->setChecked(cfg.frmContactPopup.ShowOnIncoming);
    chbContactPopupShowOnOutgoing->setChecked(cfg.frmContactPopup.ShowOnOutgoing);
    chbContactOpenFileOnIncoming->setChecked(cfg.Contacts.OpenFileOnIncoming);
    chbContactOpenFileOnOutgoing->setChecked(cfg.Contacts.OpenFileOnOutgoing);
    edContactHttpQuery->setText(FromText(cfg.HttpQuery.Url));
    // The number of the mode is the index of the entry: 0 shows the manual mode, 1 the incoming
    // call and 2 the accepted call.
    cbHttpQueryOpenMode->setCurrentIndex(static_cast<int>(cfg.HttpQuery.OpenMode));
    chbContactFilterUsingNote->setChecked(cfg.Contacts.FilterUsingNote);
    chbContactStoreNoteInSeparateFile->setChecked(cfg.Contacts.StoreNoteInSeparateFile);
}

bool ContactsPage::ReadBack(Settings& cfg)
{
    // The path passes through TrimControls first, while the query URL below is stored just as it
    // was typed.
    cfg.Contacts.File = TrimControls(ToText(edContactsFile->text()));
    cfg.Contacts.CheckIfFileUpdated = chbContactsCheckIfFileUpdated->isChecked();
    // The period is stored whether or not its check box is ticked, so switching the check off does
    // not lose the number.
    KeepUint(edContactsCheckIfFileUpdated->text(), cfg.Contacts.CheckIfFileUpdatedPeriod);
    cfg.frmContactPopup.ShowOnIncoming = chbContactPopupShowOnIncoming->isChecked();
    cfg.frmContactPopup.ShowOnOutgoing = chbContactPopupShowOnOutgoing->isChecked();
    cfg.Contacts.OpenFileOnIncoming = chbContactOpenFileOnIncoming->isChecked();
    cfg.Contacts.OpenFileOnOutgoing = chbContactOpenFileOnOutgoing->isChecked();
    cfg.HttpQuery.Url = ToText(edContactHttpQuery->text());
    KeepIndex(cbHttpQueryOpenMode->currentIndex(), cfg.HttpQuery.OpenMode);
    cfg.Contacts.FilterUsingNote = chbContactFilterUsingNote->isChecked();
    cfg.Contacts.StoreNoteInSeparateFile = chbContactStoreNoteInSeparateFile->isChecked();
    return true;
}

void ContactsPage::btnSelectContactsFileClick()
{
    FileDialogRequest request;
    // The top-level window, not this page, becomes the dialog's parent.
    request.parent = window();
    request.filter = "JSON files (*.json)|*.json|All files|*.*";
    const QString current = edContactsFile->text();
    // Only an existing file is preset in the dialog. For an empty edit, a folder or a path that is
    // gone, request.fileName keeps its initial value.
    if (!current.isEmpty() && QFileInfo(current).isFile())
        request.fileName = ToText(current);
    std::string chosen;
    // If the dialog returns false the edit keeps its text. A relative result is completed from the
    // working directory: with /home/user as that directory, contacts.json becomes
    // /home/user/contacts.json, so the stored path still holds when the program starts elsewhere.
    if (Dialogs::Get().OpenFile(request, chosen))
        edContactsFile->setText(
            FromText(QFileInfo(FromText(chosen)).absoluteFilePath().toStdString()));
}
