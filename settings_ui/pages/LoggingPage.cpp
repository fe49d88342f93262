/*
 * Edits the log settings, which reach the configuration in two ways. Check boxes and lists are
 * filled by Fill and written by ReadBack, while a font is written as soon as its dialog is
 * accepted. For this Fill keeps a pointer to the settings, so they must stay alive while the page
 * is in use, and the font button does nothing before the first Fill. The font edit is only a
 * sample that shows the stored font.
 */
#include "settings_ui/pages/LoggingPage.h"

#include "config/Settings.h"
#include "platform/Dialogs.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace FieldConvert;
using namespace PageWidgets;

namespace {

// ReadBack passes both values to Bounded, with 0, the entry for no limit, as the lower end. The
// upper end is 100 times the default.
constexpr int kMaxFileSizeLimit = 1048576000;
constexpr int kDefaultMaxFileSize = 10485760;
// Must stay in ascending order, as Fill takes the first value that is large enough. The entries of
// the list are made from this array, so an index means the same in both, and a new value is added
// only here.
const unsigned kUiLogLines[] = {100, 200, 500, 1000, 2000, 5000, 10000};

QStringList uiLogLines()
{
    QStringList l;
    for (unsigned n : kUiLogLines)
        l << QString::number(n);
    return l;
}

} // namespace

LoggingPage::LoggingPage(QWidget* parent) : SettingsPage(parent)
{
    setObjectName("tsLogging");
    chbLogToFile = Check(this, "chbLogToFile", "Log to file");
    chbLogFlush = Check(this, "chbLogFlush", "Flush log file on each line added");
    cbLogMaxFileSize = List(this, "cbLogMaxFileSize",
                            {"1048576", "2097152", "5242880", "10485760", "104857600"}, true);
    // Typed text is read as it stands; it never becomes an entry.
    cbLogMaxFileSize->setInsertPolicy(QComboBox::NoInsert);
    // The entries count up from 0 without a gap, so the index is itself the number of files to
    // keep; Fill and ReadBack rely on that.
    cbLogRotate = List(this, "cbLogRotate", {"0", "1", "2", "3", "4", "5"});
    chbLogMessages = Check(this, "chbLogMessages", "Log received and transmitted SIP messages");
    chbLogAubuf = Check(this, "chbLogAubuf", "Logging for audio buffers");
    cmbMaxUiLogLines = List(this, "cmbMaxUiLogLines", uiLogLines());
    edLoggingConsoleFont = Edit(this, "edLoggingConsoleFont");
    // Fixed sample text that shows letters, digits and signs in the chosen font; it is never
    // stored.
    edLoggingConsoleFont->setText("abcABC 123 () [] <>,.");
    edLoggingConsoleFont->setReadOnly(true);
    btnLoggingConsoleFontSelect = Button(this, "btnLoggingConsoleFontSelect", "...");

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(chbLogToFile, row++, 0, 1, 3);
    grid->addWidget(chbLogFlush, row++, 0, 1, 3);
    grid->addWidget(
        Label(this, "Log file size limit (0 = no limit); file would be reset/rotated when exceeded",
              cbLogMaxFileSize),
        row++, 0, 1, 3);
    grid->addWidget(cbLogMaxFileSize, row++, 0);
    grid->addWidget(Label(this, "Number of old log files to keep (\"logrotate\")", cbLogRotate),
                    row, 0);
    grid->addWidget(cbLogRotate, row++, 1);
    grid->addWidget(chbLogMessages, row++, 0, 1, 3);
    grid->addWidget(chbLogAubuf, row++, 0, 1, 3);
    grid->addWidget(Label(this, "Visible (buffered) log lines in log window:", cmbMaxUiLogLines),
                    row, 0);
    grid->addWidget(cmbMaxUiLogLines, row++, 1);
    grid->addWidget(Label(this, "Log window font", edLoggingConsoleFont), row, 0);
    grid->addWidget(edLoggingConsoleFont, row, 1);
    grid->addWidget(btnLoggingConsoleFontSelect, row++, 2);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);

    connect(btnLoggingConsoleFontSelect, &QPushButton::clicked, this,
            [this] { btnLoggingConsoleFontSelectClick(); });
}

void LoggingPage::Fill(Settings& settings)
{
    // Kept for the font button, which writes into this object directly.
    cfg = &settings;
    const auto& l = settings.Logging;
    chbLogToFile->setChecked(l.LogToFile);
    chbLogFlush->setChecked(l.Flush);
    chbLogMessages->setChecked(settings.uaConf.logMessages);
    chbLogAubuf->setChecked(settings.uaConf.logAubuf);
    // The first entry that holds the stored count, else the largest.
    int lines = cmbMaxUiLogLines->count() - 1;
    // Rounds up to an entry: a stored 300 selects 500 at index 2, and 20000 selects the last one,
    // 10000. The next ReadBack then stores the selected value, even if the user changed nothing.
    for (int i = 0; i < cmbMaxUiLogLines->count(); i++)
        if (kUiLogLines[i] >= l.MaxUiLogLines) {
            lines = i;
            break;
        }
    cmbMaxUiLogLines->setCurrentIndex(lines);
    // Set as text, not by index, so that a size missing from the entries, such as 3000000, is
    // shown too.
    cbLogMaxFileSize->setCurrentText(FromInt(l.MaxFileSize));
    cbLogRotate->setCurrentIndex(static_cast<int>(l.LogRotate));
    UpdateLoggingConsoleFontSample();
}

bool LoggingPage::ReadBack(Settings& settings)
{
    // The font is not handled here, because its button has already written it.
    auto& l = settings.Logging;
    l.LogToFile = chbLogToFile->isChecked();
    l.Flush = chbLogFlush->isChecked();
    KeepInt(cbLogMaxFileSize->currentText(), l.MaxFileSize);
    // Bounds the setting itself, after KeepInt, so the limits apply whether the value was just
    // typed or stored before.
    l.MaxFileSize = Bounded(l.MaxFileSize, 0, kMaxFileSizeLimit, kDefaultMaxFileSize);
    KeepIndex(cbLogRotate->currentIndex(), l.LogRotate);
    settings.uaConf.logMessages = chbLogMessages->isChecked();
    settings.uaConf.logAubuf = chbLogAubuf->isChecked();
    // Without a selection the index is -1, which must not reach the array; the stored count then
    // stays.
    if (cmbMaxUiLogLines->currentIndex() >= 0)
        l.MaxUiLogLines = kUiLogLines[cmbMaxUiLogLines->currentIndex()];
    return true;
}

void LoggingPage::UpdateLoggingConsoleFontSample()
{
    // Before the first Fill there is no font to show.
    if (!cfg)
        return;
    const Font& f = cfg->Logging.ConsoleFont;
    QFont font(FromText(f.name));
    // Qt accepts only point sizes above zero; for other values the sample keeps the default size.
    if (f.size > 0)
        font.setPointSize(f.size);
    font.setBold(f.style & Font::STYLE_BOLD);
    font.setItalic(f.style & Font::STYLE_ITALIC);
    font.setUnderline(f.style & Font::STYLE_UNDERLINE);
    edLoggingConsoleFont->setFont(font);
}

void LoggingPage::btnLoggingConsoleFontSelectClick()
{
    // Without settings from Fill there is nowhere to write the choice.
    if (!cfg)
        return;
    Font& f = cfg->Logging.ConsoleFont;
    // The dialog works on this copy, so the stored font is unchanged when it returns false.
    FontChoice choice;
    choice.name = f.name;
    choice.size = f.size;
    choice.bold = f.style & Font::STYLE_BOLD;
    choice.italic = f.style & Font::STYLE_ITALIC;
    choice.underline = f.style & Font::STYLE_UNDERLINE;
    if (!Dialogs::Get().ChooseFont(window(), choice))
        return;
    f.name = choice.name;
    f.size = choice.size;
    // Built up from zero, so a style switched off in the dialog is cleared: bold and underline
    // without italic give STYLE_BOLD | STYLE_UNDERLINE.
    f.style = (choice.bold ? Font::STYLE_BOLD : 0u) | (choice.italic ? Font::STYLE_ITALIC : 0u) |
              (choice.underline ? Font::STYLE_UNDERLINE : 0u);
    // Fill does not run again after a choice, so the sample has to be refreshed here.
    UpdateLoggingConsoleFontSample();
}
