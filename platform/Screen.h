#pragma once

// Size of the primary screen in pixels, as the settings need it for their
// defaults and range checks. Works before any window exists: the global
// settings are built before the application object, so without a screen
// (no windowing system asked yet, or no display) a fixed fallback size is
// used. Only the GUI asks the windowing system (platform/qt/ScreenQt.cpp):
// the engine and its hosts read settings without loading a toolkit.
namespace Screen {

struct Size
{
    int width;
    int height;
};

// Used when no screen can be asked.
constexpr Size kFallbackSize{1920, 1080};

// The override when one is set, else what the installed query answers,
// else kFallbackSize.
Size GetPrimarySize();

// Makes GetPrimarySize return this size until ClearPrimarySizeOverride
// (tests, and hosts that know better than the windowing system).
void SetPrimarySizeOverride(Size size);
void ClearPrimarySizeOverride();

// Asks the windowing system from now on: the primary screen of the running
// QGuiApplication, when there is one. In the Qt platform library.
void UseQtScreen();

// The hook UseQtScreen fills: true with the size when a screen answered.
using Query = bool (*)(Size& out);
void SetQuery(Query query);

} // namespace Screen
