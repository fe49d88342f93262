#pragma once

#include "platform/AnsiString.h"

#include <vector>

class QComboBox;

// The names of the sound devices as the two families of sound modules see
// them: PortAudio ("portaudio") and the wave devices ("winwave" and
// "winwave2", which share one set of names). The settings store device
// names, so these lists are also what tells a configured device that is
// missing from one that is present. GUI thread only.
class AudioDevicesList
{
  public:
    // The one instance, created empty on the first call; nothing is
    // enumerated before the first Refresh.
    static AudioDevicesList& Instance();

    // Rebuilds all four lists. PortAudio is initialised and terminated
    // under the engine's sound-library lock, so a refresh never overlaps
    // the engine's own use of the library; while the engine holds it
    // initialised, the library reports the devices of its earlier scan.
    // Failures only leave lists empty.
    void Refresh();

    // Fills the list with the device names of the module ("portaudio",
    // "winwave", "winwave2", compared exactly) for playback (out) or
    // capture and selects the last entry equal to `selected`. When nothing
    // matched, the list is not empty and `selected` is not, a last entry
    // "[NOT FOUND] <selected>" is added and selected, and the list's
    // kTagProperty becomes 1 (else 0): readers keep the stored name while
    // that entry is selected. Another module leaves the list empty.
    static void FillComboBox(QComboBox* target, const AnsiString& module, bool out,
                             const AnsiString& selected);

    // True when the list's last entry is the not-found entry and it is
    // the selected one: the stored name is to be kept.
    static bool NotFoundSelected(const QComboBox* target);

    // The list FillComboBox takes for that module and direction; null for
    // another module.
    const std::vector<AnsiString>* ListFor(const AnsiString& module, bool out) const;

    static constexpr const char* kTagProperty = "Tag";

    // In the platform's enumeration order, duplicates kept. A PortAudio
    // device with input and output channels stands in both of its lists.
    std::vector<AnsiString> portaudioIn;
    std::vector<AnsiString> portaudioOut;
    // Wave device names in full: the wave modules open a device by its
    // whole name, so a shortened one would pick the default device.
    std::vector<AnsiString> winwaveIn;
    std::vector<AnsiString> winwaveOut;

  private:
    AudioDevicesList() = default;
};
