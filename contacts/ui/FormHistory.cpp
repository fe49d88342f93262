/*
 * Shows the calls of a History as a two-column table with a filter, a context menu and hints.
 * FilterHistory copies the matching entries into filtered_ and resets the model, which holds no
 * rows of its own and reads them back through Rows() when the view asks. Texts, icons and numbers
 * come from HistoryDisplay, and the number of the selected row goes to closures supplied by the
 * owner. A change of filtered_ must be followed by a model reset, or the view keeps working with
 * the old row count.
 */
#include "contacts/ui/FormHistory.h"

#include "contacts/ui/FilterText.h"
#include "contacts/ui/HistoryIcons.h"
#include "contacts/ui/ListParts.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// The date column as wide as its widest text ("dd  hh:mm:ss" in the widest
// digit) with the row's icon, in the list's font and style, and never
// narrower than designed: at 96 px the time is cut with larger fonts.
int DateColumnWidth(const QTableView* list)
{
    const QFontMetrics fm(list->font());
    // Digits can differ in width in a proportional font, so the widest one stands for them all.
    QChar widest = '0';
    for (char c = '0'; c <= '9'; c++) {
        if (fm.horizontalAdvance(QChar(c)) > fm.horizontalAdvance(widest))
            widest = QChar(c);
    }
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.font = list->font();
    opt.fontMetrics = fm;
    // The one argument replaces each %1, so with '8' as the widest digit the text is "88
    // 88:88:88". The layout mirrors HistoryDisplay::Caption; a change there needs the same change
    // here.
    opt.text = QString("%1%1  %1%1:%1%1:%1%1").arg(widest);
    opt.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    opt.decorationSize = list->iconSize();
    // Any of the icons would do, as they share one size; the style only needs to know that the row
    // has one.
    opt.icon = HistoryIcons()[0];
    const int content =
        list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), list).width();
    return std::max(96, content);
}

} // namespace

// The rows of the history list, formatted only when the view asks for them.
class HistoryModel : public QAbstractTableModel
{
  public:
    // The form is both the Qt parent and the source of the rows.
    explicit HistoryModel(TfrmHistory& form) : QAbstractTableModel(&form), form_(form) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A table has no child rows, so Qt expects 0 for a valid parent.
        return parent.isValid() ? 0 : static_cast<int>(form_.Rows().size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 2;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Data e hora") : QStringLiteral("Nome/Número");
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto& rows = form_.Rows();
        // The view may ask with an index from before a rebuild that left fewer rows, so the row is
        // checked against the current list.
        if (!index.isValid() || index.row() >= static_cast<int>(rows.size()))
            return {};
        const History::Entry& entry = rows[static_cast<size_t>(index.row())].entry;
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0)
                return QString::fromStdString(HistoryDisplay::Caption(entry));
            return QString::fromStdString(form_.Display().Name(entry));
        case Qt::DecorationRole:
            if (index.column() == 0)
                return HistoryIcons()[static_cast<size_t>(HistoryDisplay::Icon(entry))];
            return {};
        case Qt::ToolTipRole:
            // An empty value means no tooltip. The setting is read at each request, so switching
            // hints needs no rebuild of the rows.
            if (!form_.ShowHint())
                return {};
            // Names come from the network: the tooltip would render text
            // that looks like markup, so it gets the text escaped.
            return Qt::convertFromPlainText(QString::fromStdString(form_.Display().Hint(entry)),
                                            Qt::WhiteSpacePre);
        default:
            return {};
        }
    }

    // A rebuild can change any row, so the model is reset as a whole instead of reporting single
    // inserts and removals. The view loses its selection by this.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    void Repaint()
    {
        // An empty table has no valid corner indexes to report, hence the check.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 1));
    }

  private:
    TfrmHistory& form_;
};

TfrmHistory::TfrmHistory(QWidget* parent, HttpQueryClosure onHttpQuery,
                         AddEditContactClosure onAddEditContact, CallClosure onCall,
                         History& history)
    : QWidget(parent), history_(history), onHttpQuery_(std::move(onHttpQuery)),
      onAddEditContact_(std::move(onAddEditContact)), onCall_(std::move(onCall))
{
    setObjectName("frmHistory");
    setWindowTitle("History");
    buildControls();
    // Passing this as the context ends the connection when the window is destroyed, so the lambda
    // can't run on a dead object.
    connect(&history_.notifier, &ChangeNotifier::changed, this, [this] { HistoryChanged(); });
}

TfrmHistory::~TfrmHistory()
{
    // The view asks its model while it goes; the model reads this window,
    // which must still be whole then, not a bare QWidget being destroyed.
    delete lvHistory;
    lvHistory = nullptr;
    // The view went first because it still uses the model. Deleting a child takes it off its
    // parent's list, so the QWidget destructor won't delete either of them a second time.
    delete model_;
    model_ = nullptr;
}

void TfrmHistory::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lvHistory = NewListView(this);
    lvHistory->setObjectName("lvHistory");
    model_ = new HistoryModel(*this);
    lvHistory->setModel(model_);
    lvHistory->setIconSize(QSize(16, 16));
    // Measured only after the icon size is set, as DateColumnWidth takes the icon size from the
    // list.
    lvHistory->setColumnWidth(0, DateColumnWidth(lvHistory));
    lvHistory->setColumnWidth(1, 132);
    layout->addWidget(lvHistory, 1);
    QWidget* strip = NewFilterStrip(this, edFilter);
    strip->setFixedHeight(29);
    layout->addWidget(strip);

    popupHistory = new QMenu(this);
    popupHistory->setObjectName("popupHistory");
    miAddEditPhonebook = popupHistory->addAction("Add/edit phonebook entry");
    miCopyNumber = popupHistory->addAction("Copy number");
    miHttpQuery = popupHistory->addAction("HTTP query");
    miMessage = popupHistory->addAction("Message");

    connect(edFilter, &QLineEdit::textChanged, this, [this] { FilterHistory(); });
    connect(edFilter, &QLineEdit::returnPressed, this, [this] { SelectFirstRow(lvHistory); });
    connect(lvHistory, &QTableView::doubleClicked, this, [this] { lvHistoryDblClick(); });
    connect(lvHistory, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The position arrives in viewport coordinates, while popup() wants screen coordinates.
        popupHistory->popup(lvHistory->viewport()->mapToGlobal(pos));
    });
    connect(miCopyNumber, &QAction::triggered, this, [this] { miCopyNumberClick(); });
    // Holds a pointer to the closure member, not a copy, because onMessage is public and may be
    // assigned after the constructor has connected the menu. The closure is tested at the click,
    // so an unset one does nothing.
    auto withNumber = [this](const std::function<void(const AnsiString&)>* closure) {
        return [this, closure] {
            AnsiString number;
            if (SelectedNumber(number) && *closure)
                (*closure)(number);
        };
    };
    connect(miAddEditPhonebook, &QAction::triggered, this, withNumber(&onAddEditContact_));
    connect(miHttpQuery, &QAction::triggered, this, withNumber(&onHttpQuery_));
    connect(miMessage, &QAction::triggered, this, withNumber(&onMessage));
}

HistoryDisplay TfrmHistory::Display() const
{
    // showCodecNameInHint is a public field that changes without a setter, so it is merged into a
    // copy of the rules on each call. Code that builds hints must use this and not display_.
    HistoryDisplay display = display_;
    display.showCodecNameInHint = showCodecNameInHint;
    return display;
}

void TfrmHistory::FilterHistory()
{
    // The filter is put in upper case once here, before the loop, and not again for each field and
    // entry.
    const AnsiString filter = UpperCaseAsciiLetters(edFilter->text().toStdString());
    filtered_.clear();
    const auto& entries = history_.entries;
    for (size_t i = 0; i < entries.size(); i++) {
        const History::Entry& e = entries[i];
        // An entry stays when at least one of its six name and URI fields contains the filter; an
        // empty filter keeps them all. The asserted-identity fields are searched even when they
        // aren't displayed.
        if (!filter.empty() && !ContainsFilter(e.uri, filter) &&
            !ContainsFilter(e.peerName, filter) && !ContainsFilter(e.contactName, filter) &&
            !ContainsFilter(e.paiUri, filter) && !ContainsFilter(e.paiPeerName, filter) &&
            !ContainsFilter(e.paiContactName, filter))
            continue;
        filtered_.push_back({static_cast<int>(i), e});
    }
    model_->Reset();
}

void TfrmHistory::HistoryChanged()
{
    if (active_)
        FilterHistory();
    else
        refreshPending_ = true;
}

// Rebuilds once however many changes came in while the tab was hidden: after 20 calls logged in
// the background, FilterHistory runs a single time.
void TfrmHistory::SetActive(bool active)
{
    active_ = active;
    if (refreshPending_) {
        FilterHistory();
        refreshPending_ = false;
    }
}

void TfrmHistory::SetUsePaiForDisplay(bool on)
{
    if (on == display_.usePaiForDisplay)
        return;
    display_.usePaiForDisplay = on;
    FilterHistory();
}

void TfrmHistory::SetShowHint(bool on)
{
    showHint_ = on;
    // The rows themselves stay the same, so a repaint is enough and the selection survives.
    model_->Repaint();
}

// Scales the present widths, so repeated calls multiply. Fractions are cut: 97 px at 125 percent
// is 121.25 and becomes 121.
void TfrmHistory::ScaleColumnWidths(int percent)
{
    for (int i = 0; i < model_->columnCount(); i++)
        lvHistory->setColumnWidth(i, static_cast<int>(lvHistory->columnWidth(i) * percent * 0.01));
}

std::vector<int> TfrmHistory::GetColumnWidths() const
{
    std::vector<int> widths;
    for (int i = 0; i < model_->columnCount(); i++)
        widths.push_back(lvHistory->columnWidth(i));
    return widths;
}

void TfrmHistory::SetColumnWidths(const std::vector<int>& widths)
{
    // Stops at the shorter of the two: surplus widths are ignored, and columns without a width
    // keep the one they have.
    for (size_t i = 0; i < widths.size() && static_cast<int>(i) < model_->columnCount(); i++)
        lvHistory->setColumnWidth(static_cast<int>(i), widths[i]);
}

// Leaves number untouched when it returns false. The number comes from the copy in filtered_, so
// it belongs to the row on screen even if the history has changed since.
bool TfrmHistory::SelectedNumber(AnsiString& number) const
{
    const QModelIndexList rows = lvHistory->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= static_cast<int>(filtered_.size()))
        return false;
    number = display_.Number(filtered_[static_cast<size_t>(rows.first().row())].entry);
    return true;
}

void TfrmHistory::lvHistoryDblClick()
{
    AnsiString number;
    if (SelectedNumber(number) && onCall_)
        onCall_(number);
}

void TfrmHistory::miCopyNumberClick()
{
    AnsiString number;
    if (SelectedNumber(number))
        QApplication::clipboard()->setText(QString::fromStdString(number));
}
