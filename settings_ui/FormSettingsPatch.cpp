#include "settings_ui/FormSettingsPatch.h"

TfrmSettingsPatch* frmSettingsPatch = nullptr;

TfrmSettingsPatch::TfrmSettingsPatch(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmSettingsPatch");
    setWindowTitle("Patch / update settings with JSON");
}
