#pragma once

#include "platform/qt/FormSlot.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QTableView;
class TroubleshootingItemsModel;

// Lists the findings of the last troubleshooting run, in table order, with
// the details of the selected one. Created once at start-up, shown modally.
class TfrmTroubleshooting : public QDialog
{
  public:
    explicit TfrmTroubleshooting(QWidget* parent = nullptr);

    // Centres the window on `owner` (when given) and shows it modally.
    int Execute(QWidget* owner);

    QTableView* lvItems = nullptr;
    QLabel* lblDetails = nullptr;
    QPlainTextEdit* memoDetails = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    void lvItemsSelectItem();
    void ShowDetails(int row);

    TroubleshootingItemsModel* model_ = nullptr;
};

extern FormSlot<TfrmTroubleshooting> frmTroubleshooting;

// The main window's "Troubleshooting" command: runs the checks, then lists
// the findings, or says "No issues detected" (information box titled with
// the main window's caption) when there are none.
void RunTroubleshooting(QWidget* mainWindow);
