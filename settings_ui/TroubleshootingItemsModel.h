#pragma once

#include <QAbstractTableModel>
#include <QIcon>

// The rows of the troubleshooting window: one per finding of the last run,
// the first column the finding's level as an image, the second its name.
// The row count is set when the window is shown and every read is checked
// against the list, so a row never reads past it.
class TroubleshootingItemsModel : public QAbstractTableModel
{
  public:
    explicit TroubleshootingItemsModel(QObject* parent = nullptr);

    // Takes the current length of the findings list; drops every selection.
    void Reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Error, warning and information, 16 x 16.
    static QIcon LevelImage(int level);

  private:
    int rows_ = 0;
};
