/*
 * Builds the form for the incoming-message sound and the SIP reply, and moves its values to and
 * from the working copy. The ring, the reason and the no-reply flag travel through FieldBindings,
 * while the numeric reply code is converted by hand in Fill and ReadBack. Fill also remembers the
 * copy it was given, which the sound picker later writes to directly.
 */
#include "settings_ui/pages/MessagesPage.h"

#include "config/Paths.h"
#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/ProfileFilePicker.h"

#include <QLineEdit>
#include <QPushButton>

using namespace FieldConvert;

MessagesPage::MessagesPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsMessages");
    PageLayout l(this);
    edMessagesRing = l.FileEdit("edMessagesRing", "Sound for incoming message",
                                "btnMessagesSelectRing", &btnMessagesSelectRing);
    fields.Add(edMessagesRing, [](Settings& s) -> std::string& { return s.Messages.Ring; });
    edMessagesReplyCode =
        l.Edit("edMessagesReplyCode", "Reply to incoming messages with SIP code", nullptr, 60);
    edMessagesReplyReason = l.Edit("edMessagesReplyReason", "and reason (text)");
    fields.Add(edMessagesReplyReason,
               [](Settings& s) -> std::string& { return s.uaConf.messages.replyReason; });
    fields.Add(l.Check("chbMessagesDoNotReply",
                       "Do not reply to incoming messages  (ONLY for SIP testing purposes)"),
               [](Settings& s) -> bool& { return s.uaConf.messages.doNotReply; });
    l.Stretch();
    connect(btnMessagesSelectRing, &QPushButton::clicked, this,
            [this] { btnMessagesSelectRingClick(); });
}

void MessagesPage::Fill(Settings& s)
{
    cfg = &s;
    fields.Fill(s);
    edMessagesReplyCode->setText(FromInt(s.uaConf.messages.replyCode));
}

bool MessagesPage::ReadBack(Settings& s)
{
    fields.ReadBack(s);
    // The stored code is passed as the fallback for text that gives no number; FieldBindings
    // handles just bool and string fields.
    s.uaConf.messages.replyCode = ToInt(edMessagesReplyCode->text(), s.uaConf.messages.replyCode);
    return true;
}

void MessagesPage::btnMessagesSelectRingClick()
{
    std::string name;
    if (PickFileInFolder(
            this, Paths::GetProfileDir(), ToText(edMessagesRing->text()), kWaveFilter,
            "Audio file was not updated.\nFor portability ring WAVE files must be placed in "
            "application directory.",
            name) != PickResult::Picked)
        return;
    if (cfg)
        cfg->Messages.Ring = name;
    // ReadBack later copies this edit into Ring, so without the new text here it would overwrite
    // the picked name with the old one.
    edMessagesRing->setText(FromText(name));
}
