#pragma once

#include "platform/AnsiString.h"

#include <QIcon>
#include <QObject>
#include <functional>
#include <optional>

class QMenu;
class QSystemTrayIcon;

// The notification-area icon. It exists only where the desktop has a
// tray; elsewhere it keeps its icon, hint and visibility and shows nothing.
class TrayIcon : public QObject
{
  public:
    // Longest tooltip the icon shows; longer hints are cut.
    static constexpr size_t kMaxHint = 127;

    explicit TrayIcon(QObject* owner);

    // A left click; a right click opens the popup menu.
    std::function<void()> OnLeftBtnDown;
    void SetPopupMenu(QMenu* menu);
    void SetIcon(const QIcon& icon);
    void SetHint(const AnsiString& hint);
    void SetVisible(bool visible);

    const QIcon& Icon() const { return icon_; }
    // The tooltip as the icon carries it (the hint cut to kMaxHint).
    const QString& ToolTip() const { return toolTip_; }
    bool Visible() const { return visible_; }
    // What a click on the icon does, for the desktop's tray and for tests.
    void LeftClick();
    // True when the desktop has a tray the icon can stand in.
    static bool Available();
    // Tests: an answer standing in for the desktop's; nullopt asks the
    // desktop again. The icon itself still shows only in a real tray.
    static void SetAvailable(std::optional<bool> available);
    // The tooltip text handed to the tray: the hint as it is, or, when the
    // tray would take it for markup, markup that shows it as it is.
    static QString ShownToolTip(const QString& hint);

  private:
    QSystemTrayIcon* tray_ = nullptr;
    QIcon icon_;
    QString toolTip_;
    bool visible_ = false;
};
