#pragma once

#include <QIcon>
#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;

// The notification-area icon. It exists only where the desktop has a
// tray; elsewhere it keeps its settings and shows nothing.
class TrayIcon : public QObject
{
public:
    explicit TrayIcon(QObject* owner);

    std::function<void()> OnLeftBtnDown;
    void SetPopupMenu(QMenu* menu);
    void SetIcon(const QIcon& icon);
    void SetVisible(bool visible);
    // True when the desktop has a tray the icon can stand in.
    static bool Available();

private:
    QSystemTrayIcon* icon_ = nullptr;
};
