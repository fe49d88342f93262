/*
 * Lays out the image, title and User-Agent fields and binds each control to its settings field
 * through an accessor function. The constructor registers these bindings in `fields`, and the
 * page's Fill and ReadBack work entirely through that collection, so a control that is not added
 * there is neither loaded nor stored. Picking an image changes only the text of the edit; the
 * settings receive it at the next ReadBack.
 */
#include "settings_ui/pages/BrandingPage.h"

#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/ProfileFilePicker.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace FieldConvert;

// The current text is passed to the picker along with the icon flag. The edit is changed only when
// PickImageName returns true; otherwise it keeps what it had.
void SelectImageInto(QPushButton* button, QLineEdit* edit, bool icon)
{
    std::string name;
    if (PickImageName(button, ToText(edit->text()), icon, name))
        edit->setText(FromText(name));
}

// Creates one image row, binds its edit and wires its button. The `icon` flag travels unchanged to
// the picker at each click.
QLineEdit* BrandingPage::ImageEdit(PageLayout& l, const char* name, const char* label,
                                   const char* button, FieldBindings::Text field, bool icon,
                                   const char* note)
{
    QPushButton* pick = nullptr;
    QLineEdit* edit = l.FileEdit(name, label, button, &pick, note);
    fields.Add(edit, std::move(field));
    // FileEdit hands the button back through `pick`, so the connection can only be made after that
    // call. The lambda copies the pointers because `pick` and `edit` are locals that are gone when
    // the click arrives.
    connect(pick, &QPushButton::clicked, this,
            [pick, edit, icon] { SelectImageInto(pick, edit, icon); });
    return edit;
}

// Rows appear in the order of the calls below. The accessors spell out a reference return type
// because a plain lambda would return a copy of the field, leaving ReadBack nothing in the
// settings to write to.
BrandingPage::BrandingPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsBranding");
    PageLayout l(this);
    edDialpadBackgroundImage =
        ImageEdit(l, "edDialpadBackgroundImage", "Dialpad background image",
                  "btnSelectDialpadBackgroundImage",
                  [](Settings& s) -> std::string& { return s.frmMain.DialpadBackgroundImage; });
    // This is the only image row that passes true for `icon`. The notification image below must
    // spell out false, since the note comes after that parameter.
    edMainIconFile = ImageEdit(
        l, "edMainIconFile", "Custom main icon file (.ico)", "btnSelectMainIconFile",
        [](Settings& s) -> std::string& { return s.frmMain.MainIcon; }, true, "(restart required)");
    edTrayNotificationImage = ImageEdit(
        l, "edTrayNotificationImage", "Custom tray icon notification image",
        "btnSelectTrayNotificationImage",
        [](Settings& s) -> std::string& { return s.frmMain.TrayNotificationImage; }, false,
        "(restart required)");

    // The edits beside the three custom-value boxes stay enabled whatever
    // the boxes show.
    auto custom = [&](const char* boxName, const char* caption, const char* editName,
                      FieldBindings::Flag flag, FieldBindings::Text text) {
        // The check box caption doubles as the label of the edit, which is why the edit gets none
        // of its own. The accessible name set below gives screen readers that caption for the edit
        // too. Flag and text are bound separately, so clearing the box does not clear the text.
        QCheckBox* box = l.Check(boxName, caption);
        fields.Add(box, std::move(flag));
        QLineEdit* edit = l.Edit(editName, nullptr);
        edit->setAccessibleName(QString::fromUtf8(caption));
        fields.Add(edit, std::move(text));
        return edit;
    };
    edUserAgent = custom(
        "chbCustomUserAgent", "Custom User-Agent value", "edUserAgent",
        [](Settings& s) -> bool& { return s.uaConf.customUserAgent; },
        [](Settings& s) -> std::string& { return s.uaConf.userAgent; });
    edFrmMainCustomApplicationTitle = custom(
        "chbFrmMainUseCustomApplicationTitle", "Custom application title (text in taskbar)",
        "edFrmMainCustomApplicationTitle",
        [](Settings& s) -> bool& { return s.frmMain.UseCustomApplicationTitle; },
        [](Settings& s) -> std::string& { return s.frmMain.CustomApplicationTitle; });
    edFrmMainCustomCaption = custom(
        "chbFrmMainUseCustomCaption", "Custom caption for main window", "edFrmMainCustomCaption",
        [](Settings& s) -> bool& { return s.frmMain.UseCustomCaption; },
        [](Settings& s) -> std::string& { return s.frmMain.CustomCaption; });

    edBmpBtnBackspace =
        ImageEdit(l, "edBmpBtnBackspace", "\"Backspace\" button bitmap", "btnSelectBmpBtnBackspace",
                  [](Settings& s) -> std::string& { return s.frmMain.bitmaps.bmpBtnBackspace; });
    edBmpBtnConsoleShow = ImageEdit(
        l, "edBmpBtnConsoleShow", "Console show button bitmap", "btnSelectBmpBtnConsoleShow",
        [](Settings& s) -> std::string& { return s.frmMain.bitmaps.bmpConsoleShow; });
    edBmpBtnConsoleHide = ImageEdit(
        l, "edBmpBtnConsoleHide", "Console hide button bitmap", "btnSelectBmpBtnConsoleHide",
        [](Settings& s) -> std::string& { return s.frmMain.bitmaps.bmpConsoleHide; });
    edBmpBtnResetMicVolume =
        ImageEdit(l, "edBmpBtnResetMicVolume", "Reset mic volume button bitmap",
                  "btnSelectBmpBtnResetMicVolume", [](Settings& s) -> std::string& {
                      return s.frmMain.bitmaps.bmpBtnResetMicVolume;
                  });
    edBmpBtnResetSpeakerVolume =
        ImageEdit(l, "edBmpBtnResetSpeakerVolume", "Reset speaker volume button bitmap",
                  "btnSelectBmpBtnResetSpeakerVolume", [](Settings& s) -> std::string& {
                      return s.frmMain.bitmaps.bmpBtnResetSpeakerVolume;
                  });
    // The stretch comes last so that spare height collects below the rows instead of spreading
    // them apart.
    l.Stretch();
}
