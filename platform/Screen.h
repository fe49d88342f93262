#pragma once

// Size of the primary screen in pixels, as the settings need it for their
// defaults and range checks. Works before any window exists: the global
// settings are built before the application object, so without a screen
// (no QGuiApplication yet, or no display) a fixed fallback size is used.
namespace Screen {

struct Size
{
    int width;
    int height;
};

// Used when no screen can be asked.
constexpr Size kFallbackSize{1920, 1080};

// The override when one is set, else the primary screen of the running
// QGuiApplication, else kFallbackSize.
Size GetPrimarySize();

// Makes GetPrimarySize return this size until ClearPrimarySizeOverride
// (tests, and hosts that know better than the windowing system).
void SetPrimarySizeOverride(Size size);
void ClearPrimarySizeOverride();

}  // namespace Screen
