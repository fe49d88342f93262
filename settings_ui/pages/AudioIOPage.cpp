/*
 * Shows the sound module and device of one capture path and four output paths and writes them back
 * into the settings on request. Filling remembers the working copy, selects each stored module and
 * then runs the code that also follows a module change by the user, which decides what controls
 * are visible and fills the device list. Those handlers only read the remembered copy; the user's
 * choices stay in the controls until read-back stores them. So the copy must be set before a
 * handler can do anything, and a module must be selected before its device list makes sense.
 */
#include "settings_ui/pages/AudioIOPage.h"

#include "config/AudioModules.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "platform/Dialogs.h"
#include "platform/qt/AudioDevicesList.h"
#include "settings_ui/AudioModuleLists.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/ProfileFilePicker.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

using namespace FieldConvert;
using namespace PageWidgets;

namespace {

const char* const kSourceWaveRefused =
    "File was not updated.\nFor portability source WAVE files must be placed in application "
    "directory.";

// Both the visibility of the controls and the read-back depend on this test, so a module added
// here gets a device list on screen and also the protection of its stored name when that list is
// empty. The comparison is exact: "winwave2" has to be named beside "winwave".
bool hasDeviceList(const AnsiString& module)
{
    return module == "portaudio" || module == "winwave" || module == "winwave2";
}

// One module list with its device list, in a titled section.
QGroupBox* section(QWidget* parent, const char* title, QComboBox*& mod, const char* modName,
                   QComboBox*& dev, const char* devName, QLabel*& devLabel, QGridLayout*& grid)
{
    // The results go out through the reference parameters, so the caller's widget pointers are set
    // only after this returns. The device list spans columns 1 and 2 of row 1, the same cells that
    // the input section later shares with its file box and button.
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    mod = List(box, modName, {});
    dev = List(box, devName, {});
    devLabel = Label(box, "Device", dev);
    grid = new QGridLayout(box);
    grid->addWidget(Label(box, "Module", mod), 0, 0);
    grid->addWidget(mod, 0, 1, 1, 2);
    grid->addWidget(devLabel, 1, 0);
    grid->addWidget(dev, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    return box;
}

// The device of one field as the page reads it back: the list's text,
// unless the list shows the not-found entry, or a device module's list has
// no entry at all (no device present, or the list was never filled for
// it): then the stored name stays, so an unplugged device is not
// forgotten.
void readDevice(const QComboBox* list, const AnsiString& module, char (&dev)[128])
{
    if (AudioDevicesList::NotFoundSelected(list))
        return;
    if (hasDeviceList(module) && list->count() == 0)
        return;
    CopyToField(dev, ToText(list->currentText()));
}

void readField(const QComboBox* modules, const QComboBox* devices, bool output,
               UaConf::AudioCfg& field)
{
    // Input and output modules have separate tables, so the same list index can mean different
    // modules; `output` must match the table that filled the list.
    const AnsiString module = output ? AudioModules::GetOutputModuleFromId(modules->currentIndex())
                                     : AudioModules::GetInputModuleFromId(modules->currentIndex());
    // The module is stored before the device because the next call takes the module from the field
    // to decide whether an empty list may overwrite the stored device.
    CopyToField(field.mod, module);
    readDevice(devices, field.mod, field.dev);
}

} // namespace

AudioIOPage::AudioIOPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsAudioIO");
    auto* layout = new QVBoxLayout(this);

    QGridLayout* grid = nullptr;
    layout->addWidget(section(this, "Input", cbSoundInputMod, "cbSoundInputMod", cbSoundInputDev,
                              "cbSoundInputDev", lblSoundInputDevice, grid));
    lblSoundInputDevice->setObjectName("lblSoundInputDevice");
    // The section's group box is the parent, reached through the device list, because the box
    // itself is not handed out. This must come before the next section() call, which points `grid`
    // at another layout.
    edSoundInputWave = Edit(cbSoundInputDev->parentWidget(), "edSoundInputWave");
    btnSelectWaveFile = Button(cbSoundInputDev->parentWidget(), "btnSelectWaveFile", "...");
    // The wave-file box stands in the device list's place, beside "Device":
    // only one of them is shown at a time.
    grid->addWidget(edSoundInputWave, 1, 1);
    grid->addWidget(btnSelectWaveFile, 1, 2);

    layout->addWidget(section(this, "Output", cbSoundOutputMod, "cbSoundOutputMod",
                              cbSoundOutputDev, "cbSoundOutputDev", lblSoundOutputDev, grid));
    layout->addWidget(section(this, "Alert output (call progress, ringback, busy signals)",
                              cbSoundAlertOutputMod, "cbSoundAlertOutputMod", cbSoundAlertOutputDev,
                              "cbSoundAlertOutputDev", lblSoundAlertOutputDev, grid));
    layout->addWidget(section(this, "Ring output (on incoming call)", cbSoundRingOutputMod,
                              "cbSoundRingOutputMod", cbSoundRingOutputDev, "cbSoundRingOutputDev",
                              lblSoundRingOutputDev, grid));
    layout->addWidget(section(this, "Output for paging/intercom", cbSoundOutputIntercomMod,
                              "cbSoundOutputIntercomMod", cbSoundOutputIntercomDev,
                              "cbSoundOutputIntercomDev", lblSoundOutputIntercomDev, grid));

    auto* latency = new QGroupBox("PortAudio suggested latency", this);
    edPortaudioInSuggestedLatency = Edit(latency, "edPortaudioInSuggestedLatency");
    edPortaudioOutSuggestedLatency = Edit(latency, "edPortaudioOutSuggestedLatency");
    auto* lat = new QGridLayout(latency);
    lat->addWidget(Label(latency, "in [s]:", edPortaudioInSuggestedLatency), 0, 0);
    lat->addWidget(edPortaudioInSuggestedLatency, 0, 1);
    lat->addWidget(Label(latency, "out [s]:", edPortaudioOutSuggestedLatency), 0, 2);
    lat->addWidget(edPortaudioOutSuggestedLatency, 0, 3);
    layout->addWidget(latency);
    layout->addStretch(1);

    // The module lists are the table's and never change.
    AudioModules::FillInputsList(cbSoundInputMod);
    // The lists are filled before the change signals are connected, so adding the entries runs no
    // handler.
    for (QComboBox* c :
         {cbSoundOutputMod, cbSoundAlertOutputMod, cbSoundRingOutputMod, cbSoundOutputIntercomMod})
        AudioModules::FillOutputsList(c);

    connect(cbSoundInputMod, &QComboBox::currentIndexChanged, this,
            [this] { cbSoundInputModChange(); });
    // Connects one output's module list to its device controls. The inner lambda copies the widget
    // pointers and the pointer to member, so it stays usable after this helper is gone. The member
    // is looked up in `cfg` at each change, which means the handler reads whichever copy the last
    // Fill gave it, and does nothing before the first one. The parentheses around `.*field` are
    // needed because `.dev` binds tighter.
    const auto output = [this](QComboBox* mod, QComboBox* dev, QLabel* label, auto field) {
        connect(mod, &QComboBox::currentIndexChanged, this, [this, mod, dev, label, field] {
            if (cfg)
                OutputModuleChanged(dev, label, mod->currentIndex(), (cfg->uaConf.*field).dev);
        });
    };
    output(cbSoundOutputMod, cbSoundOutputDev, lblSoundOutputDev, &UaConf::audioCfgPlay);
    output(cbSoundAlertOutputMod, cbSoundAlertOutputDev, lblSoundAlertOutputDev,
           &UaConf::audioCfgAlert);
    output(cbSoundRingOutputMod, cbSoundRingOutputDev, lblSoundRingOutputDev,
           &UaConf::audioCfgRing);
    output(cbSoundOutputIntercomMod, cbSoundOutputIntercomDev, lblSoundOutputIntercomDev,
           &UaConf::audioCfgPlayIntercom);
    connect(btnSelectWaveFile, &QPushButton::clicked, this, [this] { btnSelectWaveFileClick(); });
}

void AudioIOPage::cbSoundInputModChange()
{
    if (!cfg)
        return;
    // Three cases follow: a device list, a file name with its button, or nothing to choose. A
    // module outside them leaves the controls as they stand.
    const AnsiString module = AudioModules::GetInputModuleFromId(cbSoundInputMod->currentIndex());
    if (hasDeviceList(module)) {
        btnSelectWaveFile->hide();
        edSoundInputWave->hide();
        cbSoundInputDev->show();
        lblSoundInputDevice->show();
        // The device passed is the one in the working copy, not the one on screen. If the user
        // picks another device, switches from "portaudio" to "nullaudio" and back, the list is
        // filled again from the stored name, because the pick was never written to the copy.
        AudioDevicesList::FillComboBox(cbSoundInputDev, module, false, cfg->uaConf.audioCfgSrc.dev);
    } else if (module == "aufile" || module == "aufile_mm") {
        btnSelectWaveFile->show();
        edSoundInputWave->show();
        // The label stays visible here since the file box takes the list's place beside it.
        lblSoundInputDevice->show();
        cbSoundInputDev->hide();
    } else if (module == "nullaudio") {
        btnSelectWaveFile->hide();
        edSoundInputWave->hide();
        lblSoundInputDevice->hide();
        cbSoundInputDev->hide();
    }
}

// Works on whichever output's widgets it is given, so the signal handlers and Fill share it.
// Unlike the input side it has no file case: the device row is either shown and refilled, or
// hidden.
void AudioIOPage::OutputModuleChanged(QComboBox* devices, QLabel* label, int moduleIndex,
                                      const char* storedDevice)
{
    const AnsiString module = AudioModules::GetOutputModuleFromId(moduleIndex);
    if (hasDeviceList(module)) {
        devices->show();
        label->show();
        AudioDevicesList::FillComboBox(devices, module, true, storedDevice);
    } else if (module == "nullaudio") {
        devices->hide();
        label->hide();
    }
}

void AudioIOPage::Fill(Settings& settings)
{
    // Must come first: the input handler called below returns at once while this pointer is null,
    // which would leave the device list unfilled.
    cfg = &settings;
    const UaConf& uc = settings.uaConf;
    // Selecting from code may not change the index: every handler runs once
    // here, so each list is filled for the working copy.
    {
        const QSignalBlocker quiet(cbSoundInputMod);
        cbSoundInputMod->setCurrentIndex(AudioModules::GetInputModuleId(uc.audioCfgSrc.mod));
    }
    cbSoundInputModChange();
    // The fields are held by reference, so the loop reads the working copy itself, and the device
    // name passed on points into it.
    const struct
    {
        QComboBox* mod;
        QComboBox* dev;
        QLabel* label;
        const UaConf::AudioCfg& field;
    } outputs[] = {
        {cbSoundOutputMod, cbSoundOutputDev, lblSoundOutputDev, uc.audioCfgPlay},
        {cbSoundAlertOutputMod, cbSoundAlertOutputDev, lblSoundAlertOutputDev, uc.audioCfgAlert},
        {cbSoundRingOutputMod, cbSoundRingOutputDev, lblSoundRingOutputDev, uc.audioCfgRing},
        {cbSoundOutputIntercomMod, cbSoundOutputIntercomDev, lblSoundOutputIntercomDev,
         uc.audioCfgPlayIntercom},
    };
    for (const auto& o : outputs) {
        // The block lasts to the end of this iteration and covers the module list alone; the
        // device list is filled by the direct call, which needs no signal.
        const QSignalBlocker quiet(o.mod);
        o.mod->setCurrentIndex(AudioModules::GetOutputModuleId(o.field.mod));
        OutputModuleChanged(o.dev, o.label, o.mod->currentIndex(), o.field.dev);
    }
    edSoundInputWave->setText(FromText(uc.audioCfgSrc.wavefile));
    edPortaudioInSuggestedLatency->setText(FromDecimal(uc.audioPortaudio.inSuggestedLatency));
    edPortaudioOutSuggestedLatency->setText(FromDecimal(uc.audioPortaudio.outSuggestedLatency));
}

// Runs no check and so never stops Apply. Device names depend on what the lists show now, which is
// why a not-found entry keeps the stored name.
bool AudioIOPage::ReadBack(Settings& settings)
{
    UaConf& uc = settings.uaConf;
    readField(cbSoundInputMod, cbSoundInputDev, false, uc.audioCfgSrc);
    // The file name is stored whatever module is selected, so a name entered for "aufile" survives
    // a switch to "portaudio", where its box is merely hidden.
    CopyToField(uc.audioCfgSrc.wavefile, ToText(edSoundInputWave->text()));
    readField(cbSoundOutputMod, cbSoundOutputDev, true, uc.audioCfgPlay);
    readField(cbSoundAlertOutputMod, cbSoundAlertOutputDev, true, uc.audioCfgAlert);
    readField(cbSoundRingOutputMod, cbSoundRingOutputDev, true, uc.audioCfgRing);
    readField(cbSoundOutputIntercomMod, cbSoundOutputIntercomDev, true, uc.audioCfgPlayIntercom);
    KeepDecimal(edPortaudioInSuggestedLatency->text(), uc.audioPortaudio.inSuggestedLatency);
    KeepDecimal(edPortaudioOutSuggestedLatency->text(), uc.audioPortaudio.outSuggestedLatency);
    return true;
}

void AudioIOPage::btnSelectWaveFileClick()
{
    const AnsiString dir = Paths::GetProfileDir();
    FileDialogRequest request;
    request.parent = window();
    request.filter = kWaveFilter;
    request.initialDir = dir;
    // An empty box proposes no file; otherwise the proposal would be the directory followed by a
    // bare slash.
    if (!edSoundInputWave->text().isEmpty())
        request.fileName = dir + "/" + ToText(edSoundInputWave->text());
    std::string chosen;
    if (!Dialogs::Get().OpenFile(request, chosen))
        return;
    // The check comes before the path is cut down to its name. A file in a subfolder is refused
    // too, since its bare name would no longer tell where it lies.
    if (!FileIsInFolder(chosen, dir)) {
        WarnInWindow(this, kSourceWaveRefused);
        return;
    }
    // With the profile directory /data/prof, choosing /data/prof/in.wav puts "in.wav" in the box,
    // while /data/prof/sub/in.wav has already been turned away. The working copy gets the name
    // only at read-back, so Cancel discards it.
    edSoundInputWave->setText(FromText(std::filesystem::path(chosen).filename().string()));
}
