/*
 * Presents the static findings list as a read-only table of level image and name, without copying
 * the items. Reset caches the list's length as the row count, while data reads the live list on
 * each call, so Reset has to follow each new run for the views to match it.
 */
#include "settings_ui/TroubleshootingItemsModel.h"

#include "settings_ui/Troubleshooting.h"

#include <QApplication>
#include <QStyle>

namespace {

const Troubleshooting::Item* itemAt(int row)
{
    const std::vector<Troubleshooting::Item>& items = Troubleshooting::GetItems();
    if (row < 0 || static_cast<size_t>(row) >= items.size())
        return nullptr;
    return &items[static_cast<size_t>(row)];
}

} // namespace

TroubleshootingItemsModel::TroubleshootingItemsModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void TroubleshootingItemsModel::Reset()
{
    // Qt requires the change to happen between the begin and end calls, so that attached views
    // discard their old indexes before they ask for the new count.
    beginResetModel();
    rows_ = static_cast<int>(Troubleshooting::GetItems().size());
    endResetModel();
}

int TroubleshootingItemsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : rows_;
}

int TroubleshootingItemsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QIcon TroubleshootingItemsModel::LevelImage(int level)
{
    QStyle::StandardPixmap pixmap;
    switch (level) {
    case Troubleshooting::kLevelError:
        pixmap = QStyle::SP_MessageBoxCritical;
        break;
    case Troubleshooting::kLevelWarning:
        pixmap = QStyle::SP_MessageBoxWarning;
        break;
    case Troubleshooting::kLevelInformation:
        pixmap = QStyle::SP_MessageBoxInformation;
        break;
    default:
        return QIcon();
    }
    return QIcon(QApplication::style()->standardIcon(pixmap).pixmap(16, 16));
}

QVariant TroubleshootingItemsModel::data(const QModelIndex& index, int role) const
{
    const Troubleshooting::Item* item = itemAt(index.row());
    // Both limits matter between a run and the next Reset. If the list shrinks from 5 to 2, rows 2
    // to 4 find no item; if it grows from 2 to 5, rows from 2 on stay empty.
    if (!item || index.row() >= rows_)
        return QVariant();
    if (index.column() == 0 && role == Qt::DecorationRole) {
        const QIcon image = LevelImage(item->GetLevel());
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (index.column() == 1 && role == Qt::DisplayRole)
        return QString::fromUtf8(item->GetName());
    return QVariant();
}

QVariant TroubleshootingItemsModel::headerData(int section, Qt::Orientation orientation,
                                               int role) const
{
    // The image column has no caption.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 1 ? QStringLiteral("Description") : QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TroubleshootingItemsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
