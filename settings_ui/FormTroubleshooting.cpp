#include "settings_ui/FormTroubleshooting.h"

TfrmTroubleshooting* frmTroubleshooting = nullptr;

TfrmTroubleshooting::TfrmTroubleshooting(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmTroubleshooting");
    setWindowTitle("Troubleshooting");
}
