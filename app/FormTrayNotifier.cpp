#include "app/FormTrayNotifier.h"

#include "config/Settings.h"

TfrmTrayNotifier* frmTrayNotifier = nullptr;

TfrmTrayNotifier::TfrmTrayNotifier(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("frmTrayNotifier");
    setAttribute(Qt::WA_QuitOnClose, false);
    const Settings::_frmTrayNotifier& s = appSettings.frmTrayNotifier;
    resize(s.Width, s.Height);
    move(s.PosX, s.PosY);
}
