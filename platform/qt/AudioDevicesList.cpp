/*
 * Keeps the device names of the audio modules in cached lists and fills combo boxes from them.
 * Refresh asks PortAudio and the wave devices; filling a box only reads what the last Refresh
 * stored. A configured device that is missing gets a marked last entry, which NotFoundSelected
 * recognises through a property on the box.
 */
#include "platform/qt/AudioDevicesList.h"

#include "platform/PortaudioLock.h"
#include "platform/WaveDevices.h"

#include <QComboBox>
#include <QVariant>
#include <portaudio.h>

namespace {

void readPortaudio(std::vector<AnsiString>& in, std::vector<AnsiString>& out)
{
    // Cleared first, so a failed initialisation leaves empty lists rather than old names.
    in.clear();
    out.clear();
    if (pa_lock_initialize() != paNoError)
        return;
    const int count = Pa_GetDeviceCount();
    for (int i = 0; i < count; i++) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        // The library may lose a device between the count and the record.
        if (!info || !info->name)
            continue;
        // A device with both directions lands in both lists.
        if (info->maxInputChannels > 0)
            in.push_back(info->name);
        if (info->maxOutputChannels > 0)
            out.push_back(info->name);
    }
    // Pairs the successful initialise above. The names were copied into the lists before this, as
    // PortAudio's records end with it.
    pa_lock_terminate();
}

void readWave(wave_dir dir, std::vector<AnsiString>& names)
{
    names.clear();
    const unsigned count = wave_count(dir);
    for (unsigned i = 0; i < count; i++) {
        std::string name;
        if (wave_name(dir, i, &name) == 0)
            names.push_back(name);
    }
}

} // namespace

AudioDevicesList& AudioDevicesList::Instance()
{
    static AudioDevicesList instance;
    return instance;
}

void AudioDevicesList::Refresh()
{
    readPortaudio(portaudioIn, portaudioOut);
    readWave(WAVE_OUT, winwaveOut);
    readWave(WAVE_IN, winwaveIn);
}

const std::vector<AnsiString>* AudioDevicesList::ListFor(const AnsiString& module, bool out) const
{
    if (module == "portaudio")
        return out ? &portaudioOut : &portaudioIn;
    if (module == "winwave" || module == "winwave2")
        return out ? &winwaveOut : &winwaveIn;
    // Null means an unknown module, unlike an empty list, which means no devices.
    return nullptr;
}

void AudioDevicesList::FillComboBox(QComboBox* target, const AnsiString& module, bool out,
                                    const AnsiString& selected)
{
    if (!target)
        return;
    // Reset first, so a mark from an earlier fill cannot survive the early return below.
    target->setProperty(kTagProperty, 0);
    target->clear();
    const std::vector<AnsiString>* names = Instance().ListFor(module, out);
    if (!names)
        return;
    int chosen = -1;
    for (const AnsiString& name : *names) {
        target->addItem(QString::fromStdString(name));
        if (name == selected)
            chosen = target->count() - 1;
    }
    // With three devices and an unmatched name, the marked entry becomes index 3 and is selected.
    // An empty device list gets no such entry.
    if (chosen < 0 && target->count() > 0 && !selected.empty()) {
        target->addItem(QString::fromStdString("[NOT FOUND] " + selected));
        chosen = target->count() - 1;
        target->setProperty(kTagProperty, 1);
    }
    // A list that gets its first entry selects it by itself: nothing is
    // selected unless a name matched.
    target->setCurrentIndex(chosen);
}

bool AudioDevicesList::NotFoundSelected(const QComboBox* target)
{
    // The marked entry is the last one, so choosing a real device makes this false although the
    // property stays 1.
    return target && target->property(kTagProperty).toInt() == 1 && target->count() > 0 &&
           target->currentIndex() == target->count() - 1;
}
