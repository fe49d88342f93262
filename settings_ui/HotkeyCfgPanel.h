#pragma once

#include "config/HotKeyConf.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;

// One row of the hot-key editor: a binding's global flag, modifiers, key,
// action and button id, written back into the binding on every change.
class THotkeyCfgPanel : public QWidget
{
  public:
    // The binding must outlive the panel, or Forget() must come first.
    THotkeyCfgPanel(QWidget* owner, HotKeyConf& binding);

    // Fills the lists, shows the binding and starts following the controls.
    void Start();
    // Controls -> binding.
    void UpdateCfg();
    // The button id list is shown only for the "button #" action.
    void UpdateActionTypeView();
    // The binding is gone: changes of the controls no longer reach it.
    void Forget();

    // The display name of an action type; "" for a type outside the list.
    static const char* ActionName(int type);

    QCheckBox* chbGlobal = nullptr;
    QCheckBox* chbCtrl = nullptr;
    QCheckBox* chbShift = nullptr;
    QCheckBox* chbAlt = nullptr;
    QComboBox* cbKey = nullptr;
    QComboBox* cbAction = nullptr;
    QComboBox* cbId = nullptr;
    QPushButton* btnRemove = nullptr;

  private:
    void fitControls();
    void detachHandlers();

    HotKeyConf* cfg;
    std::vector<QMetaObject::Connection> handlers;
};
