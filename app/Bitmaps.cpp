/*
 * Puts picture files named in the settings on the main window's controls. LoadAll handles three
 * kinds: the background goes straight to its label, a glyph replaces a button's icon after the
 * original is saved, and the toggle pictures are only stored. UpdateSpeedDialButton must therefore
 * run after both toggle loads, as it picks one of them for the panel's state.
 */
#include "app/Bitmaps.h"

#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>

namespace {

QPixmap glyphOf(const QAbstractButton* button)
{
    return button->icon().pixmap(button->iconSize());
}

void setGlyph(QAbstractButton* button, const QPixmap& pixmap)
{
    // A null pixmap becomes an empty icon, which takes the picture off the button.
    button->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
}

} // namespace

void Bitmaps::LoadAll(bool speedDialPanelVisible)
{
    const Settings::_frmMain& s = appSettings.frmMain;
    LoadDialpadBackground();
    loadGlyph(targets_.backspace, s.bitmaps.bmpBtnBackspace, backspace_);
    loadGlyph(targets_.resetMicVolume, s.bitmaps.bmpBtnResetMicVolume, resetMic_);
    loadGlyph(targets_.resetSpeakerVolume, s.bitmaps.bmpBtnResetSpeakerVolume, resetSpeaker_);
    loadToggle(s.bitmaps.bmpConsoleHide, hide_);
    loadToggle(s.bitmaps.bmpConsoleShow, show_);
    UpdateSpeedDialButton(speedDialPanelVisible);
}

void Bitmaps::LoadDialpadBackground()
{
    const AnsiString& name = appSettings.frmMain.DialpadBackgroundImage;
    // An empty name keeps the background that is already there.
    if (name.empty() || name == backgroundName_)
        return;
    const AnsiString path = Paths::GetImgFile(name.c_str());
    QPixmap picture;
    if (!picture.load(QString::fromStdString(path))) {
        // Not remembered: the next apply tries again.
        LOG("Failed to load dialpad background (%s)\n", path.c_str());
        return;
    }
    targets_.dialpadBackground->setPixmap(picture);
    backgroundName_ = name;
}

void Bitmaps::loadGlyph(QAbstractButton* button, const AnsiString& name, Glyph& glyph)
{
    if (name.empty()) {
        // A glyph is saved only when a name is first applied, so without one there is nothing to
        // put back.
        if (glyph.builtIn)
            setGlyph(button, *glyph.builtIn);
        // Forgetting the name lets the same file load again when the setting goes from a name to
        // empty and back.
        glyph.lastName.clear();
        return;
    }
    if (name == glyph.lastName)
        return;
    // Taken only while none is saved: a capture at the second change would take the first
    // configured picture for the original.
    if (!glyph.builtIn)
        glyph.builtIn = glyphOf(button);
    // Remembered even when loading fails, so a missing file is reported once
    // per change of the setting.
    glyph.lastName = name;
    QPixmap picture;
    if (!picture.load(QString::fromStdString(Paths::GetImgFile(name.c_str())))) {
        LOG("Failed to load %s\n", name.c_str());
        // A previously configured picture may still be on the button, so a failed load goes back
        // to the saved glyph.
        setGlyph(button, *glyph.builtIn);
        return;
    }
    setGlyph(button, picture);
}

void Bitmaps::loadToggle(const AnsiString& name, Toggle& toggle)
{
    if (name == toggle.lastName)
        return;
    toggle.lastName = name;
    if (name.empty()) {
        toggle.picture.reset();
        return;
    }
    const QString path = QString::fromStdString(Paths::GetImgFile(name.c_str()));
    if (!QFileInfo(path).isFile())
        return;
    QPixmap picture;
    if (picture.load(path))
        toggle.picture = picture;
    else
        toggle.picture.reset();
}

void Bitmaps::UpdateSpeedDialButton(bool speedDialPanelVisible)
{
    const Toggle& toggle = speedDialPanelVisible ? hide_ : show_;
    QAbstractButton* button = targets_.speedDialToggle;
    // Picture and text exclude each other. Each branch clears what the other sets, so a switch
    // between a configured and a missing picture never shows both.
    if (toggle.picture) {
        button->setText(QString());
        setGlyph(button, *toggle.picture);
    } else {
        setGlyph(button, QPixmap());
        button->setText(speedDialPanelVisible ? "<<" : ">>");
    }
}

void Bitmaps::FreeAll()
{
    backspace_.builtIn.reset();
    resetMic_.builtIn.reset();
    resetSpeaker_.builtIn.reset();
    hide_.picture.reset();
    show_.picture.reset();
}
