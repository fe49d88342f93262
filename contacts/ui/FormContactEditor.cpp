/*
 * Edits one contact in place, through a pointer kept from Fill onwards. Fill copies the entry into
 * the controls and, when a store is given, listens for its change signal. btnApplyClick copies the
 * controls back and sets confirmed only once the note has been dealt with too. If the store
 * signals a change first, StoreChanged drops the pointer and closes the dialog. The note belongs
 * either to the entry or to the file the entry names, as chosen on each call.
 */
#include "contacts/ui/FormContactEditor.h"

#include "config/Utils.h"
#include "contacts/ui/LinkTextEdit.h"
#include "contacts/ui/NoteFile.h"
#include "platform/Dialogs.h"
#include "platform/UrlOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

FormSlot<TfrmContactEditor> frmContactEditor;

namespace {

QString Q(const AnsiString& text)
{
    return QString::fromStdString(text);
}

AnsiString S(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

} // namespace

TfrmContactEditor::TfrmContactEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmContactEditor");
    setWindowTitle("Add/edit contact");
    buildControls();
    resize(434, 349);
}

void TfrmContactEditor::buildControls()
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Each call takes the next grid row, as row is captured by reference. The edit spans three
    // columns so that the file row can fit its two buttons beside a narrower edit.
    auto addLine = [&](const char* label, const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(edit, row, 1, 1, 3);
        row++;
        return edit;
    };
    edDescription = addLine("Description", "edDescription");
    edCompany = addLine("Company", "edCompany");
    edNumber1 = addLine("Number 1", "edNumber1");
    edNumber2 = addLine("Number 2", "edNumber2");
    edNumber3 = addLine("Number 3", "edNumber3");
    memoNote = new LinkTextEdit(this);
    memoNote->setObjectName("memoNote");
    grid->addWidget(new QLabel("Note", this), row, 0, Qt::AlignTop);
    grid->addWidget(memoNote, row, 1, 1, 3);
    grid->setRowStretch(row, 1);
    row++;
    edFile = new QLineEdit(this);
    edFile->setObjectName("edFile");
    btnFileSelect = new QToolButton(this);
    btnFileSelect->setObjectName("btnFileSelect");
    btnFileSelect->setText("...");
    btnFileOpen = new QToolButton(this);
    btnFileOpen->setObjectName("btnFileOpen");
    btnFileOpen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    grid->addWidget(new QLabel("File", this), row, 0);
    grid->addWidget(edFile, row, 1);
    grid->addWidget(btnFileSelect, row, 2);
    grid->addWidget(btnFileOpen, row, 3);
    row++;
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnApply = new QPushButton("Apply", this);
    btnApply->setObjectName("btnApply");
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, row, 0, 1, 4);

    // This fires for text set by code as well as for typing, which is why Fill clears the flag
    // after loading.
    connect(memoNote, &QPlainTextEdit::textChanged, this, [this] { noteChanged_ = true; });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnFileSelect, &QToolButton::clicked, this, [this] { btnFileSelectClick(); });
    connect(btnFileOpen, &QToolButton::clicked, this, [this] { btnFileOpenClick(); });
}

void TfrmContactEditor::Fill(Contacts::Entry& entry, bool noteInSeparateFile, Contacts* store)
{
    // Drops the watch of an earlier fill first: its handle is overwritten below and could not be
    // disconnected afterwards.
    Unwatch();
    entry_ = &entry;
    store_ = store;
    if (store_)
        storeWatch_ =
            connect(&store_->notifier, &ChangeNotifier::changed, this, [this] { StoreChanged(); });
    // The dialog can be filled again after an Apply, and a Cancel must not leave the earlier true
    // for the caller to read.
    confirmed = false;
    edDescription->setText(Q(entry.description));
    edCompany->setText(Q(entry.company));
    edNumber1->setText(Q(entry.uri));
    edNumber2->setText(Q(entry.uri2));
    edNumber3->setText(Q(entry.uri3));
    noteInSeparateFile_ = noteInSeparateFile;
    if (noteInSeparateFile_) {
        memoNote->clear();
        if (!entry.file.empty()) {
            std::string text;
            if (LoadNoteFile(entry.file, text))
                memoNote->setPlainText(Q(text));
            else
                Dialogs::Get().MessageBox(
                    this, "Could not load note from file associated with contact",
                    windowTitle().toStdString(), Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
        }
    } else {
        memoNote->setPlainText(Q(entry.note));
    }
    // Setting the text above raised the flag. Cleared here, it stands for later edits only: after
    // a failed load, an Apply with the note untouched leaves the file alone instead of overwriting
    // it with empty text.
    noteChanged_ = false;
    edFile->setText(Q(entry.file));
    edDescription->setFocus();
}

void TfrmContactEditor::Start(Contacts::Entry& entry, bool noteInSeparateFile, Contacts* store)
{
    Fill(entry, noteInSeparateFile, store);
    exec();
}

// Returns while the dialog is still open, so the entry must outlive it or belong to the store
// passed, and confirmed has its answer only after the close.
void TfrmContactEditor::Open(Contacts::Entry& entry, bool noteInSeparateFile, Contacts* store)
{
    Fill(entry, noteInSeparateFile, store);
    open();
}

void TfrmContactEditor::Unwatch()
{
    // Does nothing when no watch is set or it was dropped before, so Unwatch may be called
    // repeatedly.
    disconnect(storeWatch_);
    store_ = nullptr;
}

void TfrmContactEditor::StoreChanged()
{
    // The entry may be gone with the old list: close without touching it.
    entry_ = nullptr;
    if (isVisible())
        reject();
    // reject() has already unwatched through done(); this call covers a dialog that was not
    // visible.
    Unwatch();
}

// accept() and reject() both end here, so a closed dialog no longer listens and the caller's own
// change signal after an Apply does not reach StoreChanged.
void TfrmContactEditor::done(int result)
{
    Unwatch();
    QDialog::done(result);
}

void TfrmContactEditor::btnApplyClick()
{
    if (!entry_)
        return;
    Contacts::Entry& entry = *entry_;
    entry.description = S(edDescription);
    entry.company = S(edCompany);
    entry.uri = S(edNumber1);
    entry.uri2 = S(edNumber2);
    entry.uri3 = S(edNumber3);
    entry.file = Trim(S(edFile));
    // The numbers stay changed even when the note below stops the Apply
    // and the user then cancels, with nobody sorting the store after.
    if (store_)
        store_->entries.EntryEdited();
    if (!noteInSeparateFile_) {
        entry.note = memoNote->toPlainText().toStdString();
    } else if (noteChanged_) {
        // An untouched note is neither written nor in need of a file. Changing the path from a.txt
        // to b.txt without editing the note therefore only changes the entry's path; b.txt is not
        // written.
        const char* failure = nullptr;
        if (entry.file.empty())
            failure = "File for the note must be selected";
        else if (!SaveNoteFile(entry.file, memoNote->toPlainText().toStdString()))
            failure = "Could not save note to selected file";
        if (failure) {
            Dialogs::Get().MessageBox(this, failure, windowTitle().toStdString(),
                                      Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
            // The dialog stays open with confirmed still false, though the other fields are
            // already in the entry.
            return;
        }
    }
    confirmed = true;
    accept();
}

void TfrmContactEditor::btnFileSelectClick()
{
    FileDialogRequest request;
    request.parent = this;
    const QString current = edFile->text();
    if (!current.isEmpty() && QFileInfo(current).isFile()) {
        request.fileName = current.toStdString();
    } else if (!current.isEmpty()) {
        // Falls back to the folder of a path that is not an existing file: for /notes/new.txt the
        // dialog starts in /notes if that folder exists.
        const QString dir = QFileInfo(current).path();
        if (QDir(dir).exists())
            request.initialDir = dir.toStdString();
    }
    std::string path;
    // Only the path field changes: the note is not loaded from the chosen file, and the entry gets
    // the path on Apply.
    if (Dialogs::Get().OpenFile(request, path))
        edFile->setText(Q(path));
}

// Uses the path in the field, so a file can be opened before it is applied to the entry.
void TfrmContactEditor::btnFileOpenClick()
{
    // A program or anything but a plain file would run or do something else
    // than showing the contact's document.
    if (!OpenContactFile(Trim(S(edFile))))
        Dialogs::Get().MessageBox(
            this, "Only an existing regular file that is not executable can be opened",
            windowTitle().toStdString(), Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
}
