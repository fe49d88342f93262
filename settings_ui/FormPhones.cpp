/*
 * Lists the plugin files known to the host beside a yes or no for each, and switches them on and
 * off. A plugin is active when the configuration list holds an entry with its name; there is no
 * separate flag. The page and its table model both point at that list, and SetCfg keeps the two
 * pointers equal. The model reads names and versions from the host whenever the view asks, so it
 * must be reset after a rescan and notified after a toggle.
 */
#include "settings_ui/FormPhones.h"

#include "plugins/PhoneInterface.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

// One row per plugin file the host found, read from the host's list.
class PhonesModel : public QAbstractTableModel
{
  public:
    explicit PhonesModel(QObject* parent) : QAbstractTableModel(parent) {}

    std::list<PhoneConf>* cfg = nullptr;
    // The row count last announced to the view. It changes only inside a model reset, as Qt
    // requires, even if the host's list changes size in between.
    int rows = 0;

    void Reset()
    {
        beginResetModel();
        rows = static_cast<int>(PhoneInterface::GetDlls().size());
        endResetModel();
    }
    void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, 2)); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // Qt asks for the children of a cell as well; a flat table has none, so a valid parent
        // gives 0.
        return parent.isValid() ? 0 : rows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 3;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"Active", "Name", "Version"};
        return section >= 0 && section < 3 ? QString(names[section]) : QVariant();
    }
    QVariant data(const QModelIndex& idx, int role) const override
    {
        const auto& dlls = PhoneInterface::GetDlls();
        // Checks the announced count and the host's current size: with rows at 5 and a list shrunk
        // to 3, row 4 gives an empty value instead of reading past the end.
        if (role != Qt::DisplayRole || idx.row() < 0 || idx.row() >= rows ||
            idx.row() >= static_cast<int>(dlls.size()))
            return {};
        const DllInfo& d = dlls[static_cast<size_t>(idx.row())];
        switch (idx.column()) {
        case 0:
            return QString(IsActive(d.name) ? "yes" : "no");
        case 1:
            return QString::fromStdString(d.name);
        default:
            return QString::fromStdString(d.fileVersion);
        }
    }
    bool IsActive(const AnsiString& name) const
    {
        // Without a configuration list every plugin counts as inactive.
        return cfg && std::any_of(cfg->begin(), cfg->end(),
                                  [&](const PhoneConf& c) { return c.dllName == name; });
    }
};

TfrmPhones::TfrmPhones(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmPhones");
    setWindowTitle("Phones");
    model = new PhonesModel(this);
    lvDlls = new QTableView(this);
    lvDlls->setObjectName("lvDlls");
    lvDlls->setModel(model);
    lvDlls->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvDlls->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvDlls->setSelectionMode(QAbstractItemView::SingleSelection);
    lvDlls->verticalHeader()->hide();
    lvDlls->setColumnWidth(0, 46);
    lvDlls->setColumnWidth(1, 150);
    lvDlls->setColumnWidth(2, 70);
    btnToggleActivation = new QPushButton("Activate/deactivate selected", this);
    btnToggleActivation->setObjectName("btnToggleActivation");
    btnRefreshList = new QPushButton("Refresh DLL list", this);
    btnRefreshList->setObjectName("btnRefreshList");

    auto* bar = new QHBoxLayout;
    bar->addWidget(btnToggleActivation);
    bar->addWidget(btnRefreshList);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvDlls);
    layout->addLayout(bar);

    connect(btnToggleActivation, &QPushButton::clicked, this, [this] { ToggleSelected(); });
    // Double-clicking a cell in any column toggles, since whole rows are selected.
    connect(lvDlls, &QTableView::doubleClicked, this,
            [this](const QModelIndex&) { ToggleSelected(); });
    connect(btnRefreshList, &QPushButton::clicked, this, [this] { RefreshList(); });
}

void TfrmPhones::SetCfg(std::list<PhoneConf>* list)
{
    cfg = list;
    // Set before the reset, so that the view redraws the Active column from the new list.
    model->cfg = list;
    model->Reset();
    lvDlls->setColumnWidth(0, 46);
    lvDlls->setColumnWidth(1, 150);
    lvDlls->setColumnWidth(2, 70);
}

// Membership in the list is the state: a listed name is erased, an unlisted one is appended at the
// end. Nothing happens without a list, without a selection, or when the selected row lies beyond
// the host's current files.
void TfrmPhones::ToggleSelected()
{
    const QModelIndexList rows = lvDlls->selectionModel()->selectedRows();
    const auto& dlls = PhoneInterface::GetDlls();
    if (!cfg || rows.isEmpty() || rows.first().row() >= static_cast<int>(dlls.size()))
        return;
    const int row = rows.first().row();
    const AnsiString name = dlls[static_cast<size_t>(row)].name;
    auto it = std::find_if(cfg->begin(), cfg->end(),
                           [&](const PhoneConf& c) { return c.dllName == name; });
    if (it != cfg->end())
        cfg->erase(it);
    else
        cfg->push_back(PhoneConf{name});
    // The model cannot notice a change to the list by itself; this makes the view redraw the row
    // with its new state.
    model->RowChanged(row);
}

void TfrmPhones::RefreshList()
{
    PhoneInterface::RefreshDllList();
    // Takes over the new number of files. The reset also clears the view's selection, so the user
    // must pick a row again before the button does anything.
    model->Reset();
}
