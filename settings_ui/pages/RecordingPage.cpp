/*
 * Lets the user choose whether, where and how calls are recorded, and can open the recording
 * folder. Fill and ReadBack translate between combo rows and stored values, and two change
 * handlers hide the fields that the current choice makes pointless. The page edits a working copy,
 * but the Open button works on the global appSettings, whose path RecordingFolder computes.
 */
#include "settings_ui/pages/RecordingPage.h"

#include "config/Paths.h"
#include "config/Settings.h"
#include "platform/Dialogs.h"
#include "platform/UrlOpener.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace FieldConvert;
using namespace PageWidgets;

// The result ends in a slash, as with /tmp/rec becoming /tmp/rec/. An empty custom directory stays
// empty rather than turning into the root /, and btnOpenRecordingFolderClick takes that as nothing
// to open.
AnsiString RecordingFolder(const UaConf::RecordingCfg& recording)
{
    if (recording.recDir == UaConf::RecordingCfg::RECDIR_DEFAULT)
        return Paths::GetProfileDir() + "/recordings/";
    AnsiString dir = recording.customRecDir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

RecordingPage::RecordingPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsRecording");
    chbRecordingEnabled = Check(this, "chbRecordingEnabled", "Enable recording");
    // Fill and ReadBack exchange row numbers with the settings (plus 1 for the channels), so the
    // order of entries in the four lists must follow the stored values; reordering one would
    // change what saved settings mean.
    cbRecDirType =
        List(this, "cbRecDirType", {"\\recordings\\ subdirectory (relative)", "custom (absolute)"});
    edCustomRecDir = Edit(this, "edCustomRecDir");
    lblCustomRecDir = Label(this, "Custom directory for recordings", edCustomRecDir);
    lblCustomRecDir->setObjectName("lblCustomRecDir");
    btnSelectCustomRecDir = Button(this, "btnSelectCustomRecDir", "...");
    cbRecordingChannels = List(this, "cbRecordingChannels",
                               {"mono (both sides mixed or one side only)",
                                "stereo (both sides, separated, larger size)"});
    cbRecordedSide = List(this, "cbRecordedSide",
                          {"both local and remote (mixed)", "local party only (your microphone)",
                           "remote party only"});
    lblRecordedSide = Label(this, "Recorded side", cbRecordedSide);
    lblRecordedSide->setObjectName("lblRecordedSide");
    cbRecordingStart = List(this, "cbRecordingStart",
                            {"manual (Lua script or button)", "automatic - call confirmed state",
                             "automatic - call early media or call confirmed"});
    btnOpenRecordingFolder = Button(this, "btnOpenRecordingFolder", "Open");

    auto* grid = new QGridLayout(this);
    // A grid row is closed by the row++ on its last widget. After six rows the counter is 6, an
    // empty row whose stretch takes the spare height.
    int row = 0;
    grid->addWidget(chbRecordingEnabled, row++, 0, 1, 3);
    grid->addWidget(Label(this, "Recording directory", cbRecDirType), row, 0);
    grid->addWidget(cbRecDirType, row, 1);
    grid->addWidget(btnOpenRecordingFolder, row++, 2);
    grid->addWidget(lblCustomRecDir, row, 0);
    grid->addWidget(edCustomRecDir, row, 1);
    grid->addWidget(btnSelectCustomRecDir, row++, 2);
    grid->addWidget(Label(this, "Recording channels", cbRecordingChannels), row, 0);
    grid->addWidget(cbRecordingChannels, row++, 1);
    grid->addWidget(lblRecordedSide, row, 0);
    grid->addWidget(cbRecordedSide, row++, 1);
    grid->addWidget(Label(this, "Start mode", cbRecordingStart), row, 0);
    grid->addWidget(cbRecordingStart, row++, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    // Connected after the lists are filled, since adding the first entry already selects it and
    // would call the handlers while other controls are still missing.
    connect(cbRecDirType, &QComboBox::currentIndexChanged, this, [this] { cbRecDirTypeChange(); });
    connect(cbRecordedSide, &QComboBox::currentIndexChanged, this,
            [this] { cbRecDirTypeChange(); });
    connect(cbRecordingChannels, &QComboBox::currentIndexChanged, this,
            [this] { cbRecordingChannelsChange(); });
    connect(btnSelectCustomRecDir, &QPushButton::clicked, this,
            [this] { btnSelectCustomRecDirClick(); });
    connect(btnOpenRecordingFolder, &QPushButton::clicked, this,
            [this] { btnOpenRecordingFolderClick(); });
}

void RecordingPage::cbRecDirTypeChange()
{
    const bool custom = cbRecDirType->currentIndex() != 0;
    lblCustomRecDir->setVisible(custom);
    edCustomRecDir->setVisible(custom);
    btnSelectCustomRecDir->setVisible(custom);
}

void RecordingPage::cbRecordingChannelsChange()
{
    // The side matters for mono alone, since stereo holds both; no selection (-1) counts as not
    // mono.
    const bool mono = cbRecordingChannels->currentIndex() == 0;
    lblRecordedSide->setVisible(mono);
    cbRecordedSide->setVisible(mono);
}

void RecordingPage::Fill(Settings& cfg)
{
    const UaConf::RecordingCfg& r = cfg.uaConf.recording;
    chbRecordingEnabled->setChecked(r.enabled);
    cbRecDirType->setCurrentIndex(static_cast<int>(r.recDir));
    // Called by hand, because setCurrentIndex sends no signal when the row is already the current
    // one, for instance row 0 on the first Fill.
    cbRecDirTypeChange();
    edCustomRecDir->setText(FromText(r.customRecDir));
    // The setting counts channels and the combo counts rows: 1 is row 0 (mono), 2 is row 1
    // (stereo). A stored 0 gives -1, no selection.
    cbRecordingChannels->setCurrentIndex(static_cast<int>(r.channels) - 1);
    cbRecordingChannelsChange();
    if (r.side < static_cast<unsigned>(cbRecordedSide->count()))
        cbRecordedSide->setCurrentIndex(static_cast<int>(r.side));
    cbRecordingStart->setCurrentIndex(static_cast<int>(r.recStart));
}

bool RecordingPage::ReadBack(Settings& cfg)
{
    UaConf::RecordingCfg& r = cfg.uaConf.recording;
    r.enabled = chbRecordingEnabled->isChecked();
    KeepIndex(cbRecDirType->currentIndex(), r.recDir);
    // Stored even while the edit is hidden, so a custom path survives a switch to the default
    // directory.
    r.customRecDir = ToText(edCustomRecDir->text());
    // No selection leaves the stored count alone, the counterpart of the -1 case in Fill.
    if (cbRecordingChannels->currentIndex() >= 0)
        r.channels = static_cast<unsigned>(cbRecordingChannels->currentIndex() + 1);
    KeepIndex(cbRecordedSide->currentIndex(), r.side);
    KeepIndex(cbRecordingStart->currentIndex(), r.recStart);
    return true;
}

void RecordingPage::btnSelectCustomRecDirClick()
{
    const QString current = edCustomRecDir->text();
    // The dialog starts from the typed folder only if it exists; otherwise it gets an empty start
    // path.
    const std::string start =
        !current.isEmpty() && QFileInfo(current).isDir() ? ToText(current) : std::string();
    std::string folder;
    if (Dialogs::Get().ChooseFolder(window(), "Recordings dir:", start, folder))
        edCustomRecDir->setText(FromText(folder));
}

void RecordingPage::btnOpenRecordingFolderClick()
{
    // The applied settings: what recordings go to now, not what the page
    // would change it to. Only an existing folder is handed to the
    // desktop, as a local folder, never as text it could take for an
    // address or a program.
    const AnsiString dir = RecordingFolder(appSettings.uaConf.recording);
    const QFileInfo info(FromText(dir));
    // An empty custom directory or a folder not yet created ends here with no message.
    if (dir.empty() || !info.isAbsolute() || !info.isDir())
        return;
    UrlOpener::Get().OpenFile(dir);
}
