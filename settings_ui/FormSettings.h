#pragma once

#include "config/Settings.h"
#include "platform/qt/FormSlot.h"

#include <QDialog>
#include <vector>

class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SettingsPage;

// The settings window. It never edits the global settings directly: each
// time it is shown it copies them into its working copy, every page and
// embedded panel edits only that copy, and "Apply" puts the copy back as a
// whole once every page's checks passed. Cancel, Escape and the close box
// change nothing global. The caller applies the result to the running
// program after every closing (TfrmMain::ApplySettings). There is one
// window per run; it is shown and hidden, never re-created, so the tree's
// selection survives from one opening to the next.
class TfrmSettings : public QDialog
{
  public:
    explicit TfrmSettings(QWidget* parent = nullptr);
    ~TfrmSettings() override;

    // The page of that objectName ("tsGeneral", ...), null when none.
    SettingsPage* Page(const QString& objectName) const;
    // The page shown now (null before the first selection).
    QWidget* CurrentPage() const;

    // The working copy, for the pages' handlers and for tests.
    Settings tmpSettings;

    QTreeWidget* tvSelector = nullptr;
    QStackedWidget* pcGeneral = nullptr;
    QWidget* pnlBottom = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // Enter that no control took presses no button, also not one that a
    // panel made after the show (Escape still cancels).
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // FormSettingsPages.cpp: builds every page and its tree node.
    void CreatePages();
    QTreeWidgetItem* AddNode(const char* text, SettingsPage* page,
                             QTreeWidgetItem* parent = nullptr);

    // Every show: device lists refreshed, the copy taken, pages filled.
    void ShowStep();
    // "Apply": read back in order, stop at the first failed check, else
    // commit the copy and close.
    void btnApplyClick();
    void tvSelectorChange();
    void FitTreeWidth();
    // No push button of the window may take Enter: edits' Enter presses
    // nothing.
    void DropDefaultButtons();

    // The pages of the top-level nodes, in tree order, then the child
    // node's page; `readBackOrder` is the order Apply reads them in.
    std::vector<SettingsPage*> pages;
    std::vector<SettingsPage*> readBackOrder;
};

extern FormSlot<TfrmSettings> frmSettings;
