#pragma once

#include "config/HotKeyConf.h"

#include <QWidget>
#include <list>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class THotkeyCfgPanel;

// The "Hotkeys" page of the settings window: one row per binding of the
// list it is given, edited in place; rows are added and removed here.
class TfrmHotkeys : public QWidget
{
  public:
    explicit TfrmHotkeys(QWidget* owner = nullptr);

    // The working copy's list; it must outlive the editor's use of it.
    void SetCfg(std::list<HotKeyConf>* cfg);

    // The rows, in the order of the bindings.
    const std::vector<THotkeyCfgPanel*>& Panels() const { return panels; }

    // Removed rows are destroyed this long after the click that removed them.
    static constexpr int kRemoveDelayMs = 100;

    QLabel* lblHeading = nullptr;
    QScrollArea* scrollBox = nullptr;
    QWidget* panel = nullptr;
    QPushButton* btnAddHotkey = nullptr;

  private:
    void addPanel(HotKeyConf& binding);
    void btnAddHotkeyClick();
    void btnRemoveClick(THotkeyCfgPanel* row);

    std::list<HotKeyConf>* cfg = nullptr;
    std::vector<THotkeyCfgPanel*> panels;
};
