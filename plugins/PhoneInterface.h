#pragma once

#include <list>

#include "config/PhoneConf.h"
#include "platform/AnsiString.h"

class QMenu;

// The host of telephone-device plugins. No plugin is loaded yet: the
// calls keep what they are given and reach nobody.
class PhoneInterface
{
public:
    static void SetTrayPopupMenu(QMenu* menu) { trayPopupMenu = menu; }
    // Logs the enumeration; finds nothing.
    static void EnumerateDlls(const AnsiString& dir);
    static void UpdateProfileDir(const AnsiString& dir) { profileDir = dir; }
    static void ApplyConfig(const std::list<PhoneConf>& /*conf*/) {}
    static void UpdateRegistrationState(int /*state*/) {}
    static void UpdateCallState(int /*state*/, const char* /*display*/) {}
    static void UpdateRing(int /*ring*/) {}
    static void UpdateAudioError() {}
    static void UpdatePagingTx(int /*state*/) {}
    static void Poll() {}
    static void CloseAll() {}

    static inline QMenu* trayPopupMenu = nullptr;
    static inline AnsiString profileDir;
};
