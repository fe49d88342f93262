#include "app/TrayIcon.h"

#include <QSystemTrayIcon>
#include <QTextDocument>

namespace {

std::optional<bool> availableOverride;

} // namespace

TrayIcon::TrayIcon(QObject* owner) : QObject(owner)
{
    setObjectName("trayIcon");
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = new QSystemTrayIcon(this);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // The context menu (right button) is opened by the tray itself.
                if (why == QSystemTrayIcon::Trigger)
                    LeftClick();
            });
}

bool TrayIcon::Available()
{
    return availableOverride ? *availableOverride : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetAvailable(std::optional<bool> available)
{
    availableOverride = available;
}

void TrayIcon::LeftClick()
{
    if (OnLeftBtnDown)
        OnLeftBtnDown();
}

void TrayIcon::SetPopupMenu(QMenu* menu)
{
    if (tray_)
        tray_->setContextMenu(menu);
}

void TrayIcon::SetIcon(const QIcon& icon)
{
    icon_ = icon;
    if (tray_)
        tray_->setIcon(icon);
}

void TrayIcon::SetHint(const AnsiString& hint)
{
    // Cut by characters, not bytes, so no UTF-8 sequence is split.
    QString text = QString::fromStdString(hint);
    if (static_cast<size_t>(text.size()) > kMaxHint)
        text.truncate(static_cast<qsizetype>(kMaxHint));
    toolTip_ = text;
    if (tray_)
        tray_->setToolTip(ShownToolTip(toolTip_));
}

QString TrayIcon::ShownToolTip(const QString& hint)
{
    // Tray hosts on X11 show a tooltip that looks like markup as rich text;
    // the hint holds peers' texts, which must show as they came.
    return Qt::mightBeRichText(hint) ? Qt::convertFromPlainText(hint, Qt::WhiteSpaceNormal) : hint;
}

void TrayIcon::SetVisible(bool visible)
{
    visible_ = visible;
    if (tray_)
        tray_->setVisible(visible);
}
