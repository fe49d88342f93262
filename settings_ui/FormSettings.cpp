#include "settings_ui/FormSettings.h"

TfrmSettings* frmSettings = nullptr;

TfrmSettings::TfrmSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmSettings");
    setWindowTitle("Settings");
}
