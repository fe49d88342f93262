#pragma once

#include "config/PhoneConf.h"

#include <QWidget>
#include <list>

class QPushButton;
class QTableView;
class PhonesModel;

// The "Phones" page: the plugin files the plugin host found, which of them
// the working copy's list enables, and switching them on and off. Edits
// only the list it is given; the host loads plugins when settings apply.
class TfrmPhones : public QWidget
{
  public:
    explicit TfrmPhones(QWidget* parent = nullptr);
    // The working copy's list; it must outlive the panel's use of it.
    void SetCfg(std::list<PhoneConf>* cfg);

    // Toggles the selected row (button and double click).
    void ToggleSelected();
    // Rescans the plugin folder; the list keeps entries of files gone.
    void RefreshList();

    QTableView* lvDlls = nullptr;
    QPushButton* btnToggleActivation = nullptr;
    QPushButton* btnRefreshList = nullptr;

  private:
    PhonesModel* model = nullptr;
    std::list<PhoneConf>* cfg = nullptr;
};
