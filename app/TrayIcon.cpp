#include "app/TrayIcon.h"

#include <QSystemTrayIcon>

TrayIcon::TrayIcon(QObject* owner) : QObject(owner)
{
    setObjectName("trayIcon");
    if (!Available())
        return;
    icon_ = new QSystemTrayIcon(this);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger && OnLeftBtnDown)
            OnLeftBtnDown();
    });
}

bool TrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetPopupMenu(QMenu* menu)
{
    if (icon_)
        icon_->setContextMenu(menu);
}

void TrayIcon::SetIcon(const QIcon& icon)
{
    if (icon_)
        icon_->setIcon(icon);
}

void TrayIcon::SetVisible(bool visible)
{
    if (icon_)
        icon_->setVisible(visible);
}
