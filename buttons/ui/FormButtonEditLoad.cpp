/*
 * Carries one button's settings between the ButtonConf record behind `cfg` and the dialog's
 * controls. LoadControls copies the record into the controls and ends in SetType, which shows the
 * fields the type needs; Apply copies the controls back and closes the dialog. `cfg` must point to
 * a record before these run, because it is dereferenced without a check. Several combo boxes store
 * their row number as the value, so the order of their rows is part of the data format. Changing
 * the type or the sound module only rearranges controls, and the record keeps its old values until
 * Apply or Clear writes to it.
 */
#include "buttons/ButtonType.h"
#include "buttons/ui/FormButtonEdit.h"
#include "config/AudioModules.h"
#include "config/Colors.h"
#include "platform/qt/AudioDevicesList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <charconv>
#include <string>

namespace {

// Reads the bytes as UTF-8, the encoding text() below writes, so valid text survives a load and an
// Apply unchanged.
QString q(const AnsiString& s)
{
    return QString::fromStdString(s);
}

AnsiString text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

// The whole text as a decimal integer (optional sign); `fallback` for any
// other text, an empty one or a number outside int.
int toInt(const QString& s, int fallback)
{
    const std::string t = s.toStdString();
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    // std::from_chars accepts a minus but no plus, so the plus is stepped over by hand: "+5" gives
    // 5.
    if (begin != end && *begin == '+')
        begin++;
    int value = 0;
    auto [p, ec] = std::from_chars(begin, end, value);
    // Requiring `p` to reach the end rejects trailing characters: "12px" stops after 12 and yields
    // the fallback, not 12. The empty text and a lone "+" end here as well.
    if (ec != std::errc() || p != end || begin == end)
        return fallback;
    return value;
}

bool isSwitchingType(int type)
{
    return type == Button::SWITCH_AUDIO_SOURCE || type == Button::SWITCH_AUDIO_OUTPUT;
}

} // namespace

// Fills every box from the record, including those of pages the current type does not show,
// because Apply reads nearly all of them back whatever the type.
void TfrmButtonEdit::LoadControls()
{
    // The row number is the type's numeric value, so the list must keep the order of Button::Type;
    // Apply casts the row straight back.
    cbType->setCurrentIndex(cfg->type);
    edDescription->setText(q(cfg->caption));
    edDescription2->setText(q(cfg->caption2));
    // Lines count from 1 and rows from 0: two lines select row 1, and Apply adds the 1 again.
    cbCaptionLines->setCurrentIndex(cfg->captionLines - 1);
    edNumber->setText(q(cfg->number));
    chbNoIcon->setChecked(cfg->noIcon);

    edHeight->setText(QString::number(cfg->height));
    edMarginTop->setText(QString::number(cfg->marginTop));
    edMarginBottom->setText(QString::number(cfg->marginBottom));

    // Id 0 is the custom entry, the one that needs the colour button. The exact colour is kept in
    // colorDialogColor too, so applying an untouched custom colour stores the same value again.
    const int colorId = GetColorId(cfg->backgroundColor);
    cbBackgroundColor->setCurrentIndex(colorId);
    btnSelectBackgroundColor->setVisible(colorId == 0);
    colorDialogColor = cfg->backgroundColor;

    edImgIdle->setText(q(cfg->imgIdle));
    edImgConfirmed->setText(q(cfg->imgConfirmed));
    edImgTerminated->setText(q(cfg->imgTerminated));
    edImgEarly->setText(q(cfg->imgEarly));

    chbBlfOverrideIdle->setChecked(cfg->blfOverrideIdle.active);
    edBlfOverrideIdle->setText(q(cfg->blfOverrideIdle.number));
    chbBlfOverrideTerminated->setChecked(cfg->blfOverrideTerminated.active);
    edBlfOverrideTerminated->setText(q(cfg->blfOverrideTerminated.number));
    chbBlfOverrideEarly->setChecked(cfg->blfOverrideEarly.active);
    edBlfOverrideEarly->setText(q(cfg->blfOverrideEarly.number));
    chbBlfOverrideConfirmed->setChecked(cfg->blfOverrideConfirmed.active);
    edBlfOverrideConfirmed->setText(q(cfg->blfOverrideConfirmed.number));

    cbBlfActionDuringCall->setCurrentIndex(cfg->blfActionDuringCall);
    edBlfDtmfPrefixDuringCall->setText(q(cfg->blfDtmfPrefixDuringCall));
    edArg1->setText(q(cfg->arg1));
    edPagingTxWaveFile->setText(q(cfg->pagingTxWaveFile));
    // On a combo box that is not editable, setCurrentText selects a matching entry and changes
    // nothing when there is none.
    cbPagingTxCodec->setCurrentText(q(cfg->pagingTxCodec));
    cbPagingTxPtime->setCurrentText(QString::number(cfg->pagingTxPtime));
    edScriptFile->setText(q(cfg->script));

    cbSoundInputMod->setCurrentIndex(AudioModules::GetInputModuleId(cfg->audioRxMod));
    cbSoundOutputMod->setCurrentIndex(AudioModules::GetOutputModuleId(cfg->audioTxMod));

    // Must come after the boxes are filled: for a BLF button it unticks the no-icon box, which the
    // record's value would otherwise tick again.
    SetType(cfg->type);
}

// Starts from a common state, number shown, icon box enabled and no behaviour page, and lets the
// cases take away or add. Without that reset, what the previous type hid or disabled would carry
// over to the next one.
void TfrmButtonEdit::SetType(int type)
{
    memoHelp->setPlainText(Button::TypeDescription(Button::Type(type)));
    lblNumber->show();
    edNumber->show();
    chbNoIcon->setEnabled(true);
    showBehavior(nullptr);

    switch (type) {
    case Button::DISABLED:
    case Button::REDIAL:
    case Button::TRANSFER:
    case Button::HOLD:
    case Button::CONTACT_NOTE:
    case Button::HTTP_QUERY:
    case Button::SIP_ACCESS_URL:
    case Button::HANGUP:
    case Button::SHOW_SETTINGS:
    case Button::MINIMIZE:
    case Button::SHOW_LOG:
    case Button::EXIT:
    case Button::CONTACT_FILE:
        // Hiding the number does not empty it: Apply still stores the text, so a number survives a
        // change to one of these types.
        lblNumber->hide();
        edNumber->hide();
        break;
    case Button::SPEED_DIAL:
    case Button::MWI:
    case Button::PRESENCE:
        showBehavior(tsBehaviorBlf);
        break;
    case Button::BLF:
        showBehavior(tsBehaviorBlf);
        // The lamp is what a BLF button is for.
        chbNoIcon->setChecked(false);
        chbNoIcon->setEnabled(false);
        break;
    case Button::EXECUTE:
        showBehavior(tsBehaviorExecute);
        break;
    case Button::PAGING:
        showBehavior(tsBehaviorPaging);
        break;
    case Button::SCRIPT:
        lblNumber->hide();
        edNumber->hide();
        showBehavior(tsBehaviorScript);
        break;
    case Button::SWITCH_AUDIO_SOURCE:
    case Button::SWITCH_AUDIO_OUTPUT:
        lblNumber->hide();
        edNumber->hide();
        showBehavior(type == Button::SWITCH_AUDIO_SOURCE ? tsBehaviorSwitchAudioSource
                                                         : tsBehaviorSwitchAudioPlayer);
        // The devices are enumerated at most once per opening.
        if (refreshAudioDevices) {
            refreshAudioDevices = false;
            // Has to run before the calls below, which fill the device boxes.
            AudioDevicesList::Instance().Refresh();
        }
        if (type == Button::SWITCH_AUDIO_SOURCE) {
            // The module is taken from the record again, so a choice made but not applied is
            // dropped when the user leaves this type and comes back.
            cbSoundInputMod->setCurrentIndex(AudioModules::GetInputModuleId(cfg->audioRxMod));
            // Called directly because selecting the row that is already current emits no change
            // signal, and the device controls still have to be set up.
            cbSoundInputModChange();
        } else {
            cbSoundOutputMod->setCurrentIndex(AudioModules::GetOutputModuleId(cfg->audioTxMod));
            cbSoundOutputModChange();
        }
        break;
    default:
        // DTMF, Re-register, Mute, Mute ring, Unregister, Restart, text
        // message, recording, and any value that is no type: number only.
        break;
    }
}

// Previews the chosen type without storing it; the record's type changes on Apply. With no row
// selected the index is -1, which falls to the default case of SetType.
void TfrmButtonEdit::cbTypeChange()
{
    SetType(cbType->currentIndex());
}

// Chooses between a device list, a file box and neither, according to the module. Which of them is
// left hidden matters beyond the looks: Apply tests it to decide where the source's name comes
// from.
void TfrmButtonEdit::cbSoundInputModChange()
{
    const AnsiString module = AudioModules::GetInputModuleFromId(cbSoundInputMod->currentIndex());
    if (module == "portaudio" || module == "winwave" || module == "winwave2") {
        cbSoundInputDev->show();
        edSoundInputWave->hide();
        btnSelectWaveFile->hide();
        lblSoundInputDevice->show();
        AudioDevicesList::FillComboBox(cbSoundInputDev, module, false, cfg->audioRxDev);
    } else if (module == "aufile" || module == "aufile_mm") {
        cbSoundInputDev->hide();
        edSoundInputWave->show();
        btnSelectWaveFile->show();
        lblSoundInputDevice->show();
        // The same record field holds a device name for the sound card modules and a file name for
        // these two.
        edSoundInputWave->setText(q(cfg->audioRxDev));
    } else {
        cbSoundInputDev->hide();
        edSoundInputWave->hide();
        btnSelectWaveFile->hide();
        lblSoundInputDevice->hide();
    }
}

void TfrmButtonEdit::cbSoundOutputModChange()
{
    const AnsiString module = AudioModules::GetOutputModuleFromId(cbSoundOutputMod->currentIndex());
    // This module has no device to choose, so its list is hidden and left unfilled.
    if (module == "nullaudio") {
        cbSoundOutputDev->hide();
        lblSoundOutputDev->hide();
        return;
    }
    cbSoundOutputDev->show();
    lblSoundOutputDev->show();
    AudioDevicesList::FillComboBox(cbSoundOutputDev, module, true, cfg->audioTxDev);
}

// Row 0 is the custom colour. Moving to another row hides the button but keeps colorDialogColor,
// so returning to row 0 before Apply brings the earlier custom colour back.
void TfrmButtonEdit::cbBackgroundColorChange()
{
    btnSelectBackgroundColor->setVisible(cbBackgroundColor->currentIndex() == 0);
}

// Writes straight into the caller's record. Unusable numbers are replaced by defaults rather than
// reported, so the dialog closes whatever was typed.
void TfrmButtonEdit::btnApplyClick()
{
    applied = true;
    ButtonConf& c = *cfg;
    c.type = Button::Type(cbType->currentIndex());
    c.caption = text(edDescription);
    c.caption2 = text(edDescription2);
    c.captionLines = cbCaptionLines->currentIndex() + 1;
    c.number = text(edNumber);
    c.noIcon = chbNoIcon->isChecked();

    c.height = toInt(edHeight->text(), 32);
    c.marginTop = toInt(edMarginTop->text(), 0);
    // An oversized margin falls back to 0 and is not cut to the limit: 200 is kept, 201 becomes 0.
    if (c.marginTop > 200)
        c.marginTop = 0;
    c.marginBottom = toInt(edMarginBottom->text(), 0);
    if (c.marginBottom > 200)
        c.marginBottom = 0;

    const int colorId = cbBackgroundColor->currentIndex();
    // Rows above 0 are looked up in the colour table; row 0, or no selection at all, takes the
    // dialog's colour.
    c.backgroundColor = colorId > 0 ? GetColorValue(uint8_t(colorId)) : colorDialogColor;

    c.imgIdle = text(edImgIdle);
    c.imgConfirmed = text(edImgConfirmed);
    c.imgTerminated = text(edImgTerminated);
    c.imgEarly = text(edImgEarly);

    c.blfOverrideIdle.active = chbBlfOverrideIdle->isChecked();
    c.blfOverrideIdle.number = text(edBlfOverrideIdle);
    c.blfOverrideTerminated.active = chbBlfOverrideTerminated->isChecked();
    c.blfOverrideTerminated.number = text(edBlfOverrideTerminated);
    c.blfOverrideEarly.active = chbBlfOverrideEarly->isChecked();
    c.blfOverrideEarly.number = text(edBlfOverrideEarly);
    c.blfOverrideConfirmed.active = chbBlfOverrideConfirmed->isChecked();
    c.blfOverrideConfirmed.number = text(edBlfOverrideConfirmed);

    c.blfActionDuringCall = ButtonConf::BlfInCallAction(cbBlfActionDuringCall->currentIndex());
    c.blfDtmfPrefixDuringCall = text(edBlfDtmfPrefixDuringCall);
    c.arg1 = text(edArg1);
    c.pagingTxWaveFile = text(edPagingTxWaveFile);
    c.pagingTxCodec = cbPagingTxCodec->currentText().toStdString();
    // A negative packet time would wrap around to billions of milliseconds.
    const int ptime = toInt(cbPagingTxPtime->currentText(), 20);
    // Text that is no number arrives here as 20 already; "-5" is turned into 20 as well, while "0"
    // is kept.
    c.pagingTxPtime = ptime >= 0 ? unsigned(ptime) : 20u;
    c.script = text(edScriptFile);

    // The device controls hold what the last audio-switching edit left in
    // them; only the two types that use them take their values, so an
    // untouched edit of any other button stays unchanged.
    if (isSwitchingType(c.type)) {
        c.audioRxMod = AudioModules::GetInputModuleFromId(cbSoundInputMod->currentIndex());
        // isHidden() reports the control's own hide and show calls, not whether it can be seen
        // right now, so the test also holds while the page around it is not displayed.
        if (!cbSoundInputDev->isHidden()) {
            // With the not-found entry selected the record keeps its device name, so a device that
            // is merely unplugged is not forgotten.
            if (!AudioDevicesList::NotFoundSelected(cbSoundInputDev))
                c.audioRxDev = cbSoundInputDev->currentText().toStdString();
        } else if (!edSoundInputWave->isHidden()) {
            c.audioRxDev = text(edSoundInputWave);
        }
        c.audioTxMod = AudioModules::GetOutputModuleFromId(cbSoundOutputMod->currentIndex());
        if (!AudioDevicesList::NotFoundSelected(cbSoundOutputDev))
            c.audioTxDev = cbSoundOutputDev->currentText().toStdString();
    }
    // Ends the modal run, so it stands after the last field has been written.
    accept();
}

// Leaves `applied` and the record as they are; the caller tells the outcomes apart by that flag.
void TfrmButtonEdit::btnCancelClick()
{
    reject();
}

// Resets the caller's record at once, not on Apply. Cancel afterwards does not bring the old
// values back, so the caller must go by `applied` before it uses the record.
void TfrmButtonEdit::btnClearClick()
{
    cfg->Reset();
    LoadControls();
    // Index -1 means no selection, so a device picked before the clearing does not linger in the
    // boxes.
    cbSoundInputDev->setCurrentIndex(-1);
    cbSoundOutputDev->setCurrentIndex(-1);
}
