/*
 * Shows and stores the settings for automatic answering, related SIP requests and extra headers on
 * outgoing calls. Check boxes are bound to their flags in the constructor and handled by `checks`,
 * while numbers and header text are converted by hand in Fill and ReadBack. A new numeric or text
 * field therefore needs a line in both methods, whereas a new check box needs only its binding.
 */
#include "settings_ui/pages/CallsPage.h"

#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace FieldConvert;

CallsPage::CallsPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsCalls");
    PageLayout l(this);
    checks.Add(l.Check("chbAutoAnswer", "Auto answer after time"),
               [](Settings& s) -> bool& { return s.uaConf.autoAnswer; });
    edAutoAnswerCode =
        l.Edit("edAutoAnswerCode", "Auto answer code (200 = accept, 486 = busy, ...)", nullptr, 60);
    // Range creates both edits and returns them through the two member pointers, which Fill and
    // ReadBack use later.
    l.Range("Auto answer delay, random from range [ms]", "edAutoAnswerDelayMin",
            edAutoAnswerDelayMin, "edAutoAnswerDelayMax", edAutoAnswerDelayMax, 60);
    checks.Add(l.Check("chbAutoAnswerCallInfo", "Auto answer when Call-Info with answer-after "
                                                "param or Answer-After=X value is received "
                                                "(intercom)"),
               [](Settings& s) -> bool& { return s.uaConf.autoAnswerCallInfo; });
    edAutoAnswerCallInfoDelayMin =
        l.Edit("edAutoAnswerCallInfoDelayMin", "Minimum delay [ms]", nullptr, 60);
    checks.Add(l.Check("chbAnswerOnEventTalk", "Answer on receiving NOTIFY with Event: talk"),
               [](Settings& s) -> bool& { return s.uaConf.answerOnEventTalk; });
    checks.Add(l.Check("chbHandleOodRefer", "Handle incoming out-of-dialog REFER requests"),
               [](Settings& s) -> bool& { return s.uaConf.handleOodRefer; });
    // The memo is built directly because PageLayout offers no multi-line edit, so its object name
    // and label must be set here as well.
    memoCallsExtraHeaderLines = new QPlainTextEdit(this);
    memoCallsExtraHeaderLines->setObjectName("memoCallsExtraHeaderLines");
    memoCallsExtraHeaderLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Without wrapping, one visible line is one header line, so a long value cannot be mistaken
    // for two headers.
    memoCallsExtraHeaderLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    l.layout()->addWidget(PageWidgets::Label(this, "Extra/custom header lines for outgoing calls",
                                             memoCallsExtraHeaderLines));
    // The stretch factor of 1 gives the memo the page's spare height, so no closing stretch is
    // added.
    l.layout()->addWidget(memoCallsExtraHeaderLines, 1);
    checks.Add(
        l.Check(
            "chbDisconnectCallOnAudioError",
            "Disconnect call on audio error (disable when using \"on audio error\" script event)"),
        [](Settings& s) -> bool& { return s.Calls.DisconnectCallOnAudioError; });
}

void CallsPage::Fill(Settings& cfg)
{
    checks.Fill(cfg);
    const UaConf& ua = cfg.uaConf;
    edAutoAnswerCode->setText(FromInt(ua.autoAnswerCode));
    edAutoAnswerDelayMin->setText(FromUint(ua.autoAnswerDelayMin));
    edAutoAnswerDelayMax->setText(FromUint(ua.autoAnswerDelayMax));
    edAutoAnswerCallInfoDelayMin->setText(FromUint(ua.autoAnswerCallInfoDelayMin));
    // Stored with CR LF between lines, as they go into the request.
    QString lines = FromText(cfg.Calls.ExtraHeaderLines);
    lines.replace("\r\n", "\n");
    memoCallsExtraHeaderLines->setPlainText(lines);
}

// Out-of-order or negative delays are replaced silently instead of being refused, and the result
// is true in every case.
bool CallsPage::ReadBack(Settings& cfg)
{
    checks.ReadBack(cfg);
    UaConf& ua = cfg.uaConf;
    ua.autoAnswerCode = ToInt(edAutoAnswerCode->text(), 200);
    ua.autoAnswerDelayMin = ToUintBits(edAutoAnswerDelayMin->text(), 0);
    ua.autoAnswerDelayMax = ToUintBits(edAutoAnswerDelayMax->text(), 0);
    // A reversed range is reset, not swapped: 3000 to 1000 becomes 0 to 0. Equal ends are kept, so
    // 500 to 500 gives a fixed delay.
    if (ua.autoAnswerDelayMin > ua.autoAnswerDelayMax) {
        ua.autoAnswerDelayMin = 0;
        ua.autoAnswerDelayMax = 0;
    }
    // Parsed as signed so that a negative entry can be recognised before the cast: -50 becomes 0,
    // where a direct cast would give 4294967246.
    const int callInfoMin = ToInt(edAutoAnswerCallInfoDelayMin->text(), 0);
    ua.autoAnswerCallInfoDelayMin = callInfoMin < 0 ? 0 : static_cast<unsigned>(callInfoMin);
    // Blank lines around the block would become empty header lines.
    QString lines = FromText(TrimControls(ToText(memoCallsExtraHeaderLines->toPlainText())));
    // toPlainText separates lines with a bare LF, so this cannot double an existing CR. Two lines
    // "A: 1" and "B: 2" are stored with one CR LF between them, which Fill turns back into LF.
    lines.replace("\n", "\r\n");
    cfg.Calls.ExtraHeaderLines = ToText(lines);
    return true;
}
