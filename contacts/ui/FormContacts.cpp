/*
 * Shows the contacts as a filtered snapshot of the store. FilterContacts copies the matching
 * entries together with their store positions, and ContactsModel serves those copies to the view.
 * The menu handlers go the other way: they take the selected row, check its position against the
 * store and act on the store's own entry. StoreChanged then emits the change signal, which comes
 * back to FilterContacts and rebuilds the rows, and writes the store.
 */
#include "contacts/ui/FormContacts.h"

#include "contacts/ui/FilterText.h"
#include "contacts/ui/FormContactEditor.h"
#include "contacts/ui/ListParts.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

// The rows of the contact list: the copied descriptions.
class ContactsModel : public QAbstractTableModel
{
  public:
    explicit ContactsModel(TfrmContacts& form) : QAbstractTableModel(&form), form_(form) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The table is flat: only the invisible root has rows, and a valid parent has none.
        return parent.isValid() ? 0 : static_cast<int>(form_.Rows().size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 1;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
            return QStringLiteral("Description");
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto& rows = form_.Rows();
        if (role != Qt::DisplayRole || !index.isValid() ||
            index.row() >= static_cast<int>(rows.size()))
            return {};
        return QString::fromStdString(rows[static_cast<size_t>(index.row())].entry.description);
    }

    // Called once the rows are already replaced, so both halves run back to back. The reset makes
    // the view drop its selection and read every row again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

  private:
    TfrmContacts& form_;
};

TfrmContacts::TfrmContacts(QWidget* parent, CallClosure onCall, Contacts& contacts)
    : QWidget(parent), contacts_(contacts), onCall_(std::move(onCall))
{
    setObjectName("frmContacts");
    buildControls();
    connect(&contacts_.notifier, &ChangeNotifier::changed, this, [this] { FilterContacts(); });
    // The signal reports later changes only, so the first fill is made by hand.
    FilterContacts();
}

TfrmContacts::~TfrmContacts()
{
    // The view asks its model while it goes; the model reads this window,
    // which must still be whole then, not a bare QWidget being destroyed.
    delete lvContacts;
    lvContacts = nullptr;
    delete model_;
    model_ = nullptr;
}

void TfrmContacts::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lvContacts = NewListView(this);
    lvContacts->setObjectName("lvContacts");
    model_ = new ContactsModel(*this);
    lvContacts->setModel(model_);
    lvContacts->horizontalHeader()->hide();
    lvContacts->setColumnWidth(0, 228);
    layout->addWidget(lvContacts, 1);
    layout->addWidget(NewFilterStrip(this, edFilter));

    popupContactList = new QMenu(this);
    popupContactList->setObjectName("popupContactList");
    miCall = popupContactList->addMenu("Call...");
    miMessage = popupContactList->addMenu("Message...");
    miAdd = popupContactList->addAction("Add");
    miEdit = popupContactList->addAction("Edit");
    miDelete = popupContactList->addAction("Delete");

    connect(edFilter, &QLineEdit::textChanged, this, [this] { FilterContacts(); });
    connect(edFilter, &QLineEdit::returnPressed, this, [this] { SelectFirstRow(lvContacts); });
    connect(lvContacts, &QTableView::doubleClicked, this, [this] {
        // Calls from the copied entry, so the store position is not needed here.
        if (const FilteredEntry* row = SelectedRow(); row && onCall_)
            onCall_(row->entry.GetMainUri());
    });
    connect(lvContacts, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        popupContactList->popup(lvContacts->viewport()->mapToGlobal(pos));
    });
    connect(popupContactList, &QMenu::aboutToShow, this, [this] { popupContactListPopup(); });
    connect(miAdd, &QAction::triggered, this, [this] { miAddClick(); });
    connect(miEdit, &QAction::triggered, this, [this] { miEditClick(); });
    connect(miDelete, &QAction::triggered, this, [this] { miDeleteClick(); });
}

void TfrmContacts::ScaleColumnWidths(int percent)
{
    // Scales the current width, so calls build on each other: 228 at 150 percent gives 342, and
    // 150 percent again gives 513.
    for (int i = 0; i < model_->columnCount(); i++)
        lvContacts->setColumnWidth(i, lvContacts->columnWidth(i) * percent / 100);
}

void TfrmContacts::FilterContacts()
{
    // Upper-cased once here, because ContainsFilter folds only the text it searches.
    const AnsiString filter = UpperCaseAsciiLetters(edFilter->text().toStdString());
    filtered_.clear();
    const auto& entries = contacts_.entries;
    for (size_t i = 0; i < entries.size(); i++) {
        const Contacts::Entry& e = entries[i];
        // One matching field is enough to keep an entry, and an empty filter keeps them all. The
        // note counts only when filterUsingNote_ is set.
        if (!filter.empty() && !ContainsFilter(e.description, filter) &&
            !ContainsFilter(e.company, filter) && !ContainsFilter(e.uri, filter) &&
            !ContainsFilter(e.uri2, filter) && !ContainsFilter(e.uri3, filter) &&
            !(filterUsingNote_ && ContainsFilter(e.note, filter)))
            continue;
        // Records the position in the store, not the row: if only entries 1 and 4 match, row 1
        // carries index 4.
        filtered_.push_back({static_cast<int>(i), e});
    }
    model_->Reset();
}

// The pointer leads into filtered_ and is invalid after the next rebuild, so callers must read
// what they need before anything signals a store change.
const TfrmContacts::FilteredEntry* TfrmContacts::SelectedRow() const
{
    const QModelIndexList rows = lvContacts->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= static_cast<int>(filtered_.size()))
        return nullptr;
    return &filtered_[static_cast<size_t>(rows.first().row())];
}

void TfrmContacts::popupContactListPopup()
{
    // Both submenus are rebuilt at each opening. clear() also deletes the old actions that the
    // menus own, and their connections with them.
    miCall->clear();
    miMessage->clear();
    const FilteredEntry* row = SelectedRow();
    // The position dates from the last rebuild, so it is checked against the store's present size
    // before it is used as an index.
    const bool selected = row && row->index < static_cast<int>(contacts_.entries.size());
    miCall->setEnabled(selected);
    miMessage->setEnabled(selected);
    miEdit->setEnabled(selected);
    miDelete->setEnabled(selected);
    if (!selected)
        return;
    const Contacts::Entry& entry = contacts_.entries[static_cast<size_t>(row->index)];
    for (const AnsiString* number : {&entry.uri, &entry.uri2, &entry.uri3}) {
        if (number->empty())
            continue;
        // Qt reads "&" in a caption as a mnemonic: the number rides along
        // as the action's data and is taken from there, never the caption.
        const QString caption = QString::fromStdString(*number).replace("&", "&&");
        QAction* call = miCall->addAction(caption);
        call->setData(QString::fromStdString(*number));
        connect(call, &QAction::triggered, this, [this, call] {
            if (onCall_)
                onCall_(call->data().toString().toStdString());
        });
        QAction* message = miMessage->addAction(caption);
        message->setData(QString::fromStdString(*number));
        connect(message, &QAction::triggered, this, [this, message] {
            if (onMessage)
                onMessage(message->data().toString().toStdString());
        });
    }
}

// Sorting has to come before the signal: the signal makes FilterContacts record positions, and a
// later sort would leave them pointing at other entries. A deletion keeps the order of the rest
// and needs no sort.
void TfrmContacts::StoreChanged(bool sort)
{
    if (sort)
        contacts_.Sort();
    emit contacts_.notifier.changed();
    contacts_.Write();
}

void TfrmContacts::miAddClick()
{
    Contacts::Entry entry;
    if (!frmContactEditor)
        return;
    // No store is passed because the entry is a local one: a store change cannot take it away, so
    // the dialog need not close for it.
    frmContactEditor->Start(entry, storeNoteInSeparateFile_, nullptr);
    if (!frmContactEditor->confirmed)
        return;
    contacts_.entries.push_back(std::move(entry));
    StoreChanged(true);
}

void TfrmContacts::miEditClick()
{
    const FilteredEntry* row = SelectedRow();
    if (!row || !frmContactEditor || row->index >= static_cast<int>(contacts_.entries.size()))
        return;
    // The editor works directly on the store's entry. Given the store, it closes unconfirmed when
    // a change is signalled, and nothing is sorted or written below.
    frmContactEditor->Start(contacts_.entries[static_cast<size_t>(row->index)],
                            storeNoteInSeparateFile_, &contacts_);
    // Do not use row from here on: a store change during the dialog rebuilds filtered_ and leaves
    // the pointer dangling.
    if (frmContactEditor->confirmed)
        StoreChanged(true);
}

void TfrmContacts::miDeleteClick()
{
    const FilteredEntry* row = SelectedRow();
    if (!row || row->index >= static_cast<int>(contacts_.entries.size()))
        return;
    // Erases at once, without asking. The entries behind it move down by one, so the positions in
    // filtered_ are out of date until StoreChanged has triggered the rebuild.
    contacts_.entries.erase(contacts_.entries.begin() + row->index);
    StoreChanged(false);
}
