/*
 * Drives the real button editor form through its widgets and checks what it shows and what ends up
 * in the edited ButtonConf. A test fills a record, passes it to edit() with a function that works
 * the open form, then compares the record after Apply or Cancel. The fixtures share one pattern:
 * the profile folder points to a temporary directory, dialogs are answered and recorded by a fake,
 * and a single editor object serves every opening within a test. Devices adds a freshly filled
 * audio device list, and Pickers adds files on disk for the file choosers.
 */
#include "buttons/ButtonType.h"
#include "buttons/ui/FormButtonEdit.h"
#include "config/AudioModules.h"
#include "config/Colors.h"
#include "config/Paths.h"
#include "platform/qt/AudioDevicesList.h"
#include "tests/buttons/EditorDriver.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Before anything in this program touches ALSA.
const AlsaTestConfig& alsa = AlsaTestConfig::Install();

// The editor lives as long as the test, so a second edit() call reopens the same form with
// whatever the first one left in it. Some tests below rely on that.
class ButtonEdit : public ::testing::Test
{
  protected:
    // The profile folder is a process-wide setting, so the old value is saved before it is
    // replaced. The editor member is already constructed when this runs; only what it looks up
    // later sees the temporary folder.
    void SetUp() override
    {
        previousProfile = Paths::GetProfileDir();
        Paths::SetProfileDir(profile.path());
    }
    // Runs before the fixture's members are destroyed, so the setting stops naming the temporary
    // folder while that folder's object still exists.
    void TearDown() override { Paths::SetProfileDir(previousProfile); }

    // Opens the editor on `conf`, runs `act` in it; true when applied.
    bool edit(ButtonConf& conf, std::function<void(TfrmButtonEdit&)> act)
    {
        // The action has to be handed over before SetCfg, because it works the form while SetCfg
        // has it open. By the time SetCfg returns, the clicks are done and applied holds their
        // outcome.
        WhileEditorOpen(&editor, act);
        editor.SetCfg(&conf);
        return editor.applied;
    }

    // Members are destroyed in reverse order, so the editor goes first and the fake dialogs and
    // the folder outlive it.
    TempDir profile;
    std::string previousProfile;
    // Tests set the answers in advance (openPath, colorAnswer) and afterwards read what was asked
    // for (openRequests, colorRequests, boxes).
    FakeDialogs dialogs;
    TfrmButtonEdit editor;
};

TEST_F(ButtonEdit, EveryTypeListedWithItsHelp)
{
    // Fatal on purpose: the loop below uses the type's number as its position in the list, so a
    // different count would make the row checks meaningless.
    ASSERT_EQ(31, editor.cbType->count());
    for (int t = 0; t < 31; t++)
        EXPECT_EQ(Button::TypeName(Button::Type(t)), editor.cbType->itemText(t).toStdString());
    // Entry 0 is the custom entry and is included in the count, so named colours start at index 1.
    ASSERT_EQ(kColorCount, editor.cbBackgroundColor->count());
    EXPECT_EQ("<custom color>", editor.cbBackgroundColor->itemText(0).toStdString());
    ButtonConf conf;
    // The result is ignored, as only the help text matters here.
    edit(conf, [](TfrmButtonEdit& e) {
        Choose(e.cbType, Button::PAGING);
        EXPECT_EQ(Button::TypeDescription(Button::PAGING), e.memoHelp->toPlainText().toStdString());
        EXPECT_TRUE(e.memoHelp->isReadOnly());
    });
}

TEST_F(ButtonEdit, EachTypeShowsItsControls)
{
    // The rows split the types 0 to 30 without gap or overlap: 13 + 4 + 9 + 5 single ones make 31.
    // A new type needs a place in one of them, or it goes unchecked.
    const struct
    {
        std::vector<int> types;
        // Whether the number box and its label are shown.
        bool number;
        // Object name of the behaviour page that must be in front. Names are compared rather than
        // indexes, so reordering the pages does not matter.
        const char* page;
    } rows[] = {
        {{0, 4, 5, 6, 11, 12, 18, 21, 22, 23, 24, 25, 26}, false, "tsBehaviorNone"},
        {{1, 2, 8, 13}, true, "tsBehaviorBlf"},
        {{3, 7, 9, 10, 14, 27, 28, 29, 30}, true, "tsBehaviorNone"},
        {{15}, true, "tsBehaviorExecute"},
        {{16}, true, "tsBehaviorPaging"},
        {{17}, false, "tsBehaviorScript"},
        {{19}, false, "tsBehaviorSwitchAudioSource"},
        {{20}, false, "tsBehaviorSwitchAudioPlayer"},
    };
    ButtonConf conf;
    conf.noIcon = true;
    edit(conf, [&](TfrmButtonEdit& e) {
        for (const auto& r : rows)
            for (int t : r.types) {
                Choose(e.cbType, t);
                // isHidden() reports the widget's own hidden flag, whereas isVisible() would also
                // be false when only a parent is not shown.
                EXPECT_EQ(r.number, !e.edNumber->isHidden()) << t;
                EXPECT_EQ(r.number, !e.lblNumber->isHidden()) << t;
                EXPECT_EQ(r.page, e.pcBehavior->currentWidget()->objectName().toStdString()) << t;
                // BLF is the one type for which the box is disabled; moving on to the next type
                // has to enable it again.
                EXPECT_EQ(t != Button::BLF, e.chbNoIcon->isEnabled()) << t;
            }
        e.btnCancel->click();
    });
}

// A BLF button always shows its lamp.
TEST_F(ButtonEdit, BlfStoresTheIconShown)
{
    ButtonConf conf;
    conf.type = Button::BLF;
    // Starts from a record that contradicts its type, to show that the editor corrects it.
    conf.noIcon = true;
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        EXPECT_FALSE(e.chbNoIcon->isChecked());
        EXPECT_FALSE(e.chbNoIcon->isEnabled());
        e.btnApply->click();
    }));
    // The corrected value is stored even though the user could not touch the disabled box.
    EXPECT_FALSE(conf.noIcon);
}

TEST_F(ButtonEdit, ApplyConvertsTextsWithoutMessages)
{
    const struct
    {
        // Whole numbers are taken with their sign, so "-3" gives -3. Text that is not entirely a
        // number ("abc", "12px") or does not fit an int ("99999999999") gives 32.
        const char* height;
        // Both margins accept 200 but turn 201 and 250 into 0. Negative values such as -5 and a
        // leading plus sign are accepted, while an empty text and " 4" with its leading blank give
        // 0.
        const char* top;
        const char* bottom;
        // "30" and "10" are taken as they are; "x20", an empty text and "-10" all end as 20.
        const char* ptime;
        int wantHeight, wantTop, wantBottom;
        unsigned wantPtime;
    } cases[] = {
        {"40", "5", "7", "30", 40, 5, 7, 30},           {"abc", "250", "-5", "x20", 32, 0, -5, 20},
        {"-3", "200", "201", "", -3, 200, 0, 20},       {"12px", "", " 4", "-10", 32, 0, 0, 20},
        {"99999999999", "+8", "0", "10", 32, 8, 0, 10},
    };
    for (const auto& c : cases) {
        // A new record for each row, so no value can be left over from the row before.
        ButtonConf conf;
        ASSERT_TRUE(edit(conf, [&](TfrmButtonEdit& e) {
            TypeInto(e.edHeight, c.height);
            TypeInto(e.edMarginTop, c.top);
            TypeInto(e.edMarginBottom, c.bottom);
            // Arbitrary text such as "x20" only gets in because the combo box is editable; a fixed
            // list would ignore text that matches none of its entries.
            e.cbPagingTxPtime->setCurrentText(c.ptime);
            e.btnApply->click();
        }));
        EXPECT_EQ(c.wantHeight, conf.height) << c.height;
        EXPECT_EQ(c.wantTop, conf.marginTop) << c.top;
        EXPECT_EQ(c.wantBottom, conf.marginBottom) << c.bottom;
        EXPECT_EQ(c.wantPtime, conf.pagingTxPtime) << c.ptime;
    }
    // Unusable text is replaced silently, without a message box.
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Every field reaches its control and comes back from it unchanged.
TEST_F(ButtonEdit, ApplyWithoutTouchingKeepsTheRecord)
{
    ButtonConf conf;
    conf.type = Button::SPEED_DIAL;
    conf.caption = "Pizza";
    conf.caption2 = "round the corner";
    conf.captionLines = 2;
    conf.number = "0123";
    conf.noIcon = true;
    conf.height = 44;
    conf.marginTop = -2;
    conf.marginBottom = 9;
    conf.backgroundColor = RgbColor(1, 2, 3);
    conf.imgIdle = "a.bmp";
    conf.imgTerminated = "b.bmp";
    conf.imgEarly = "c.bmp";
    conf.imgConfirmed = "d.bmp";
    conf.arg1 = "--x";
    conf.pagingTxWaveFile = "page.wav";
    conf.pagingTxCodec = "G722";
    conf.pagingTxPtime = 40;
    conf.script = "s.lua";
    // A speed dial does not use the audio device fields, yet whatever they hold must survive an
    // edit.
    conf.audioRxDev = "left over";
    conf.audioTxDev = "also left";
    conf.blfOverrideEarly.active = true;
    conf.blfOverrideEarly.number = "*8";
    conf.blfActionDuringCall = ButtonConf::BLF_IN_CALL_DTMF;
    conf.blfDtmfPrefixDuringCall = "#";
    // The editor writes into the record it is given, so a copy is edited and the original stays as
    // the expected value.
    ButtonConf edited = conf;
    ASSERT_TRUE(edit(edited, [](TfrmButtonEdit& e) { e.btnApply->click(); }));
    EXPECT_EQ(conf, edited);
}

TEST_F(ButtonEdit, ColoursNamedAndCustom)
{
    // Untouched custom colour stays.
    ButtonConf conf;
    conf.backgroundColor = RgbColor(12, 34, 56);
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        // A colour that matches no list entry is shown as entry 0, the custom one.
        EXPECT_EQ(0, e.cbBackgroundColor->currentIndex());
        EXPECT_FALSE(e.btnSelectBackgroundColor->isHidden());
        e.btnApply->click();
    }));
    EXPECT_EQ(RgbColor(12, 34, 56), conf.backgroundColor);

    // A named colour; the "..." only beside "<custom color>".
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        Choose(e.cbBackgroundColor, 17); // Red
        EXPECT_TRUE(e.btnSelectBackgroundColor->isHidden());
        e.btnApply->click();
    }));
    EXPECT_EQ(RgbColor(255, 0, 0), conf.backgroundColor);

    // Picked in the colour dialog, which starts from the stored colour.
    dialogs.colorConfirm = true;
    dialogs.colorAnswer = RgbColor(9, 8, 7);
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        Choose(e.cbBackgroundColor, 0);
        EXPECT_FALSE(e.btnSelectBackgroundColor->isHidden());
        e.btnSelectBackgroundColor->click();
        e.btnApply->click();
    }));
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(1u, dialogs.colorRequests.size());
    EXPECT_EQ(RgbColor(255, 0, 0), dialogs.colorRequests[0]);
    EXPECT_EQ(RgbColor(9, 8, 7), conf.backgroundColor);

    // A system colour keeps its list entry.
    conf.backgroundColor = clBtnFace;
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        EXPECT_EQ("clBtnFace", e.cbBackgroundColor->currentText().toStdString());
        e.btnApply->click();
    }));
    // The system colour constant itself comes back, not an RGB value worked out from it.
    EXPECT_EQ(clBtnFace, conf.backgroundColor);
}

TEST_F(ButtonEdit, CancelEscapeAndResetAll)
{
    ButtonConf conf;
    conf.type = Button::SPEED_DIAL;
    conf.caption = "kept";
    const ButtonConf stored = conf;
    EXPECT_FALSE(edit(conf, [](TfrmButtonEdit& e) {
        TypeInto(e.edDescription, "typed");
        // The key goes to an input box other than the one typed into, so it has to travel from a
        // child control up to the form to close it.
        QTest::keyClick(e.edHeight, Qt::Key_Escape);
        EXPECT_FALSE(e.isVisible());
    }));
    EXPECT_EQ(stored, conf) << "nothing is written back without Apply";

    // Reset all and Apply: the defaults of a new record.
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        // Resetting changes only the controls and leaves the form open; the record follows with
        // Apply.
        e.btnClear->click();
        EXPECT_TRUE(e.isVisible());
        e.btnApply->click();
    }));
    // The whole record is compared, so the type and the caption "kept" must both be gone.
    EXPECT_EQ(ButtonConf(), conf);
}

// Switching the type only changes what is shown; the hidden number box
// keeps what it holds and Apply stores it.
TEST_F(ButtonEdit, HiddenNumberStillStored)
{
    ButtonConf conf;
    conf.type = Button::SPEED_DIAL;
    conf.number = "201";
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        Choose(e.cbType, Button::REDIAL);
        EXPECT_TRUE(e.edNumber->isHidden());
        EXPECT_EQ("tsBehaviorNone", e.pcBehavior->currentWidget()->objectName().toStdString());
        e.btnApply->click();
    }));
    EXPECT_EQ(Button::REDIAL, conf.type);
    EXPECT_EQ("201", conf.number);
}

// For tests that need real entries in the device lists. The list object is shared by the whole
// process, so it is refreshed before each test and no altered entries carry over.
class Devices : public ButtonEdit
{
  protected:
    void SetUp() override
    {
        // An override replaces the base version, so it must be called explicitly; without it the
        // profile folder would not be redirected.
        ButtonEdit::SetUp();
        AudioDevicesList::Instance().Refresh();
        // A fatal failure in SetUp keeps the test body from running, so the tests may call
        // portaudioIn.front() without checking for an empty list.
        ASSERT_FALSE(AudioDevicesList::Instance().portaudioIn.empty());
    }
};

TEST_F(Devices, FileSourceOpensWithItsFileName)
{
    // For both file modules the device field holds a file name, so a text box takes the place of
    // the device list.
    for (const char* module : {"aufile", "aufile_mm"}) {
        ButtonConf conf;
        conf.type = Button::SWITCH_AUDIO_SOURCE;
        conf.audioRxMod = module;
        conf.audioRxDev = "source.wav";
        ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
            EXPECT_TRUE(e.cbSoundInputDev->isHidden());
            EXPECT_FALSE(e.edSoundInputWave->isHidden());
            EXPECT_EQ("source.wav", e.edSoundInputWave->text().toStdString());
            TypeInto(e.edSoundInputWave, "other.wav");
            e.btnApply->click();
        }));
        EXPECT_EQ(module, conf.audioRxMod);
        EXPECT_EQ("other.wav", conf.audioRxDev);
    }
}

TEST_F(Devices, MissingDeviceKeptOnApply)
{
    // Copied as a string, since opening the editor on a switching type refreshes the list this
    // entry comes from.
    const std::string present = AudioDevicesList::Instance().portaudioIn.front();
    ButtonConf conf;
    conf.type = Button::SWITCH_AUDIO_SOURCE;
    conf.audioRxMod = "portaudio";
    conf.audioRxDev = "USB headset that is unplugged";
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        EXPECT_FALSE(e.cbSoundInputDev->isHidden());
        // The marker is for display only: the check after Apply expects the plain name, without
        // the "[NOT FOUND] " prefix.
        EXPECT_EQ("[NOT FOUND] USB headset that is unplugged",
                  e.cbSoundInputDev->currentText().toStdString());
        e.btnApply->click();
    }));
    EXPECT_EQ("USB headset that is unplugged", conf.audioRxDev);

    // Choosing a present device stores it.
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        // Entry 0 is the first device present, so the entry for the missing one does not push the
        // real ones down.
        e.cbSoundInputDev->setCurrentIndex(0);
        e.btnApply->click();
    }));
    EXPECT_EQ(present, conf.audioRxDev);
}

TEST_F(Devices, NullSourceKeepsTheStoredDevice)
{
    ButtonConf conf;
    conf.type = Button::SWITCH_AUDIO_SOURCE;
    conf.audioRxMod = "portaudio";
    conf.audioRxDev = "kept device";
    // The module's id doubles as its position in the combo box, which is why it can be passed to
    // Choose.
    const int null = AudioModules::GetInputModuleId("nullaudio");
    ASSERT_TRUE(edit(conf, [null](TfrmButtonEdit& e) {
        Choose(e.cbSoundInputMod, null);
        EXPECT_TRUE(e.cbSoundInputDev->isHidden());
        EXPECT_TRUE(e.edSoundInputWave->isHidden());
        EXPECT_TRUE(e.lblSoundInputDevice->isHidden());
        e.btnApply->click();
    }));
    EXPECT_EQ("nullaudio", conf.audioRxMod);
    // Only the module changes. With no device control shown, the stored name is left alone, so it
    // is still there when the user switches back.
    EXPECT_EQ("kept device", conf.audioRxDev);
}

TEST_F(Devices, OutputDeviceChosenFromTheList)
{
    // A reference, so the checks below read the list as it stands at that moment, including after
    // a refresh by the editor.
    const std::vector<AnsiString>& out = AudioDevicesList::Instance().winwaveOut;
    ASSERT_FALSE(out.empty());
    ButtonConf conf;
    conf.type = Button::SWITCH_AUDIO_OUTPUT;
    conf.audioTxMod = "winwave2";
    // Starting from the last device makes entry 0 a real change whenever there is more than one.
    conf.audioTxDev = out.back();
    ASSERT_TRUE(edit(conf, [&](TfrmButtonEdit& e) {
        EXPECT_EQ(out.back(), e.cbSoundOutputDev->currentText().toStdString());
        // A stored device that is present adds no extra entry to the list.
        EXPECT_EQ(int(out.size()), e.cbSoundOutputDev->count());
        e.cbSoundOutputDev->setCurrentIndex(0);
        e.btnApply->click();
    }));
    EXPECT_EQ("winwave2", conf.audioTxMod);
    EXPECT_EQ(out.front(), conf.audioTxDev);
}

// Enumerating devices takes time: once per opening, and only when an
// audio-switching type is shown.
TEST_F(Devices, RefreshedOncePerOpeningOnlyForSwitchingTypes)
{
    AudioDevicesList& l = AudioDevicesList::Instance();
    // A made-up list content serves as a probe: if it is still there, no refresh took place; if it
    // is gone, one did.
    const std::vector<AnsiString> marker = {"not refreshed"};
    l.winwaveIn = marker;
    ButtonConf conf;
    conf.type = Button::BLF;
    edit(conf, [&](TfrmButtonEdit& e) {
        Choose(e.cbType, Button::SPEED_DIAL);
        EXPECT_EQ(marker, l.winwaveIn);
        Choose(e.cbType, Button::SWITCH_AUDIO_SOURCE);
        EXPECT_NE(marker, l.winwaveIn);
        // The probe is put back after the first refresh, so the next check shows that a second
        // switching type in the same opening does not refresh again.
        l.winwaveIn = marker;
        Choose(e.cbType, Button::SWITCH_AUDIO_OUTPUT);
        EXPECT_EQ(marker, l.winwaveIn);
        e.btnCancel->click();
    });
    // The probe survived the first opening, so its disappearance here proves that a new opening
    // refreshes anew.
    edit(conf, [&](TfrmButtonEdit& e) {
        Choose(e.cbType, Button::SWITCH_AUDIO_OUTPUT);
        EXPECT_NE(marker, l.winwaveIn);
        e.btnCancel->click();
    });
}

// Device names left in the lists by an earlier edit do not leak into a
// button that does not switch audio.
TEST_F(Devices, OtherTypesKeepTheirDeviceFields)
{
    // This first edit fills the device controls of the shared editor, which the BLF edit below
    // then reuses.
    ButtonConf source;
    source.type = Button::SWITCH_AUDIO_SOURCE;
    source.audioRxMod = "portaudio";
    source.audioRxDev = AudioDevicesList::Instance().portaudioIn.front();
    ASSERT_TRUE(edit(source, [](TfrmButtonEdit& e) { e.btnApply->click(); }));

    ButtonConf blf;
    blf.type = Button::BLF;
    blf.number = "201";
    const ButtonConf before = blf;
    ASSERT_TRUE(edit(blf, [](TfrmButtonEdit& e) { e.btnApply->click(); }));
    EXPECT_EQ(before, blf);
}

// ---- pickers ----

class Pickers : public ButtonEdit
{
  protected:
    // Creates a small file below the profile folder, along with any missing parent folders, and
    // returns its full path. The check is a non-fatal EXPECT, since ASSERT cannot be used in a
    // function that returns a value.
    std::string make(const std::string& rel)
    {
        const std::string path = profile.file(rel);
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        EXPECT_TRUE(WriteFileBytes(path, "x"));
        return path;
    }
};

TEST_F(Pickers, ImageFromAnyFolderStoredByName)
{
    // The next open dialog answers with this file, which lies outside the img folder; images may
    // come from anywhere, unlike the files in the next test.
    dialogs.openPath = make("elsewhere/lamp.bmp");
    make("img/idle.bmp");
    ButtonConf conf;
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        e.btnSelectImgEarly->click();
        e.btnApply->click();
    }));
    EXPECT_EQ("lamp.bmp", conf.imgEarly);
    ASSERT_EQ(1u, dialogs.openRequests.size());
    EXPECT_EQ(profile.file("img/"), dialogs.openRequests[0].initialDir);
    EXPECT_EQ("", dialogs.openRequests[0].fileName) << "early.bmp is not in img";
    // Picking one image leaves the others at their names in a new record.
    EXPECT_EQ("idle.bmp", conf.imgIdle);
}

// One file chooser that insists on a folder: how to start it, the box that receives the name, and
// the exact message for a refused file.
struct PickerCase
{
    const char* what;
    std::function<void(TfrmButtonEdit&)> click;
    std::function<QLineEdit*(TfrmButtonEdit&)> edit;
    const char* folder; // where the file must be, relative to the profile
    const char* refused;
};

TEST_F(Pickers, FilesOutsideTheirFolderAreRefused)
{
    // Both wave choosers want the file directly in the profile folder, hence the empty folder;
    // scripts belong in "scripts/". The source wave case calls its handler directly instead of
    // clicking a button.
    const std::vector<PickerCase> cases = {
        {"paging wave", [](TfrmButtonEdit& e) { e.btnSelectWave->click(); },
         [](TfrmButtonEdit& e) { return e.edPagingTxWaveFile; }, "",
         "Entry was not updated.\nFor portability ring WAVE files must be placed in application "
         "subdirectory."},
        {"script", [](TfrmButtonEdit& e) { e.btnSelectScript->click(); },
         [](TfrmButtonEdit& e) { return e.edScriptFile; }, "scripts/",
         "Entry was not updated.\nFor portability script files must be placed in \"script\" "
         "subdirectory."},
        {"source wave", [](TfrmButtonEdit& e) { e.btnSelectWaveFileClick(); },
         [](TfrmButtonEdit& e) { return e.edSoundInputWave; }, "",
         "File was not updated.\nFor portability source WAVE files must be placed in "
         "application directory."},
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = c.folder;
        // Inside: taken by its bare name.
        dialogs.openPath = make(folder + "good.x");
        // Cleared for each case, so that the count of two below refers to this chooser alone.
        dialogs.boxes.clear();
        ButtonConf conf;
        edit(conf, [&](TfrmButtonEdit& e) {
            c.click(e);
            EXPECT_EQ("good.x", c.edit(e)->text().toStdString());
            // A folder that differs only in letter case is another folder.
            const std::string lookAlike =
                folder.empty() ? "../" +
                                     QFileInfo(QString::fromStdString(profile.path()))
                                         .fileName()
                                         .toUpper()
                                         .toStdString() +
                                     "/bad.x"
                               : "SCRIPTS/bad.x";
            // Two places to refuse: a subfolder, and a look-alike in upper case. For a profile
            // folder named "abc" the latter is "../ABC/bad.x", a sibling of the profile; for
            // scripts it is "SCRIPTS/bad.x" inside it.
            for (const std::string& rel : {std::string("sub/bad.x"), lookAlike}) {
                if (rel.rfind("../", 0) == 0) {
                    const std::string path = profile.path() + "/" + rel;
                    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
                    ASSERT_TRUE(WriteFileBytes(path, "x"));
                    dialogs.openPath = path;
                } else {
                    dialogs.openPath = make(rel);
                }
                c.click(e);
                // A refusal leaves the earlier accepted name in the box.
                EXPECT_EQ("good.x", c.edit(e)->text().toStdString()) << rel;
            }
            e.btnCancel->click();
        });
        // One box for each refused file and none for the accepted one.
        ASSERT_EQ(2u, dialogs.boxes.size());
        for (const auto& box : dialogs.boxes) {
            EXPECT_EQ(c.refused, box.text);
            EXPECT_EQ("Edit button", box.caption);
            EXPECT_EQ(Dialogs::Icon::Warning, box.icon);
            EXPECT_EQ(Dialogs::Buttons::Ok, box.buttons);
        }
        // The upper-case sibling lies outside the temporary folder, so it has to be removed
        // separately.
        QDir(QString::fromStdString(profile.path() + "/../" +
                                    QFileInfo(QString::fromStdString(profile.path()))
                                        .fileName()
                                        .toUpper()
                                        .toStdString()))
            .removeRecursively();
    }
}

TEST_F(Pickers, SourceWaveProposesTheLastFileWhenTheBoxIsEmpty)
{
    dialogs.openPath = make("first.wav");
    ButtonConf conf;
    edit(conf, [](TfrmButtonEdit& e) {
        e.edSoundInputWave->setText("");
        e.btnSelectWaveFileClick();
        e.edSoundInputWave->setText("");
        e.btnSelectWaveFileClick();
        // This file was never created, yet it is proposed below: a name in the box wins over the
        // last pick and is not checked for existence. The image chooser differs, proposing nothing
        // for a missing file.
        e.edSoundInputWave->setText("named.wav");
        e.btnSelectWaveFileClick();
        e.btnCancel->click();
    });
    ASSERT_EQ(3u, dialogs.openRequests.size());
    // The second request finds an empty box and falls back to the file picked in the first, with
    // its full path.
    EXPECT_EQ(profile.file("first.wav"), dialogs.openRequests[1].fileName);
    EXPECT_EQ(profile.file("named.wav"), dialogs.openRequests[2].fileName);
    EXPECT_EQ("WAVE files (*.wav)|*.wav", dialogs.openRequests[0].filter);
}

TEST_F(Pickers, OpenScriptCreatesANewFileAndOpensIt)
{
    std::vector<std::string> opened;
    // Takes the place of the script window and records the path it would be given.
    editor.openScriptWindow = [&](const AnsiString& path) { opened.push_back(path); };
    ButtonConf conf;
    conf.type = Button::SCRIPT;
    ASSERT_TRUE(edit(conf, [](TfrmButtonEdit& e) {
        // The record names no script, so the editor has to make up a name and create the file.
        e.btnSelectedScriptOnButtonEdit->click();
        EXPECT_TRUE(e.isVisible());
        e.btnApply->click();
    }));
    ASSERT_EQ(1u, opened.size());
    const QString name = QString::fromStdString(conf.script);
    EXPECT_TRUE(name.startsWith("on_btn_") && name.endsWith(".lua")) << conf.script;
    // The time in the name is not predictable, so only its length is checked against the pattern:
    // 30 characters.
    EXPECT_EQ(std::string("on_btn_yyyymmdd_hhnnss_zzz.lua").size(), conf.script.size());
    // The record keeps the bare name, while the window receives the full path.
    EXPECT_EQ(profile.file("scripts/" + conf.script), opened[0]);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(opened[0])).isFile());
    EXPECT_EQ(0, QFileInfo(QString::fromStdString(opened[0])).size());

    // An existing script is opened as it is.
    ASSERT_TRUE(WriteFileBytes(profile.file("scripts/mine.lua"), "print(1)"));
    conf.script = "mine.lua";
    edit(conf, [](TfrmButtonEdit& e) {
        e.btnSelectedScriptOnButtonEdit->click();
        e.btnCancel->click();
    });
    // The recorder still holds the first script, so one more opening makes two.
    ASSERT_EQ(2u, opened.size());
    // The content is unchanged, so opening does not empty or recreate an existing file.
    EXPECT_EQ("print(1)", ReadFileBytes(profile.file("scripts/mine.lua")));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A script name never leads out of the scripts folder.
TEST_F(Pickers, OpenScriptRefusesNamesOutsideTheScriptsFolder)
{
    std::vector<std::string> opened;
    editor.openScriptWindow = [&](const AnsiString& path) { opened.push_back(path); };
    // A path up and out, a path into a subfolder, and a name that is itself the parent folder:
    // only a plain file name is accepted.
    for (const char* name : {"../escape.lua", "sub/x.lua", ".."}) {
        ButtonConf conf;
        conf.type = Button::SCRIPT;
        conf.script = name;
        edit(conf, [](TfrmButtonEdit& e) {
            e.btnSelectedScriptOnButtonEdit->click();
            e.btnCancel->click();
        });
    }
    EXPECT_TRUE(opened.empty());
    // Refusal comes without side effects: no file appears at the place the first name leads to.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(profile.file("escape.lua"))));
    ASSERT_EQ(3u, dialogs.boxes.size());
    EXPECT_EQ("Could not create file in \"script\" subdirectory.", dialogs.boxes[0].text);
}

// Where no script file can be had, the window opens nothing and says so.
TEST_F(Pickers, OpenScriptReportsAFileThatCannotBeHad)
{
    struct Case
    {
        const char* name;
        // Sets up the disk just before its own case. The order matters, because the second one
        // removes the scripts folder the first one needs.
        std::function<bool()> prepare;
    };
    const QString scripts = QString::fromStdString(profile.file("scripts"));
    const Case cases[] = {
        // A folder of the script's name is no script.
        {"folder.lua", [&] { return QDir().mkpath(scripts + "/folder.lua"); }},
        // "scripts" is a file: no folder, no script.
        {"new.lua",
         [&] {
             // The folder must be gone before a file can take its name; if removal fails, nothing
             // is written and the case stops at its ASSERT.
             return QDir(scripts).removeRecursively() &&
                    WriteFileBytes(profile.file("scripts"), "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.prepare());
        bool opened = false;
        // Set anew each round, because the function refers to a variable that ends with the round.
        editor.openScriptWindow = [&](const AnsiString&) { opened = true; };
        dialogs.boxes.clear();
        ButtonConf conf;
        conf.type = Button::SCRIPT;
        conf.script = c.name;
        edit(conf, [](TfrmButtonEdit& e) {
            e.btnSelectedScriptOnButtonEdit->click();
            e.btnCancel->click();
        });
        EXPECT_FALSE(opened);
        ASSERT_EQ(1u, dialogs.boxes.size());
        EXPECT_EQ("Could not create file in \"script\" subdirectory.", dialogs.boxes[0].text);
    }
}

} // namespace
