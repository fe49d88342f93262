/*
 * Runs a dialog that reads a CSV file page by page. The constructor builds the separator page and
 * the counts page, and AddLastPage appends another and rewinds. Next parses the file when leaving
 * the first page, calls ReadCsvPageDone when leaving the second and Finish on the last. The parsed
 * table stays in rows between these steps, and page_ must move together with the stacked widget's
 * index.
 */
#include "contacts/ui/CsvWizard.h"

#include "platform/Dialogs.h"
#include "platform/UrlOpener.h"

#include <QEvent>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// A public description of the CSV format.
constexpr const char* kCsvFormatAddress = "https://www.rfc-editor.org/rfc/rfc4180";

} // namespace

// The font is changed in a copy and set back, since a widget's font cannot be edited in place. The
// parent owns the label.
QLabel* NewPageHeading(const char* text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

CsvWizard::CsvWizard(QWidget* parent, const char* name, const char* caption) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    pcWizard = new QStackedWidget(this);
    pcWizard->setObjectName("pcWizard");
    layout->addWidget(pcWizard, 1);

    auto* tsConfigureCsv = new QWidget(pcWizard);
    tsConfigureCsv->setObjectName("tsConfigureCsv");
    auto* page0 = new QVBoxLayout(tsConfigureCsv);
    page0->addWidget(NewPageHeading("Configure CSV reader", tsConfigureCsv));
    auto* separatorRow = new QHBoxLayout();
    separatorRow->addWidget(new QLabel("Field separator", tsConfigureCsv));
    // A memo rather than a line, so that a Tab can be typed as separator.
    edFieldSeparator = new QPlainTextEdit(tsConfigureCsv);
    edFieldSeparator->setObjectName("edFieldSeparator");
    edFieldSeparator->setTabChangesFocus(false);
    edFieldSeparator->setLineWrapMode(QPlainTextEdit::NoWrap);
    edFieldSeparator->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edFieldSeparator->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One text line high plus 12 pixels, so the memo looks like a single-line field.
    edFieldSeparator->setFixedSize(40, edFieldSeparator->fontMetrics().height() + 12);
    edFieldSeparator->setPlainText(",");
    separatorRow->addWidget(edFieldSeparator);
    separatorRow->addStretch(1);
    page0->addLayout(separatorRow);
    page0->addWidget(
        new QLabel("Notes:\n- incorrect separator would give incorrect parsing result or \n"
                   "file would not be parsed at all",
                   tsConfigureCsv));
    page0->addWidget(new QLabel("For CSV format description go to:", tsConfigureCsv));
    lblInfo2 = new QLabel(kCsvFormatAddress, tsConfigureCsv);
    lblInfo2->setObjectName("lblInfo2");
    // The label's text is also the address that lblInfo2Click opens, so changing what is shown
    // changes where the click leads.
    lblInfo2->setTextFormat(Qt::PlainText);
    lblInfo2->setCursor(Qt::PointingHandCursor);
    QFont linkFont = lblInfo2->font();
    linkFont.setUnderline(true);
    lblInfo2->setFont(linkFont);
    // QLabel has no clicked signal; the wizard watches the label's events in eventFilter instead.
    lblInfo2->installEventFilter(this);
    page0->addWidget(lblInfo2);
    page0->addStretch(1);
    pcWizard->addWidget(tsConfigureCsv);

    auto* tsReadCsv = new QWidget(pcWizard);
    tsReadCsv->setObjectName("tsReadCsv");
    auto* page1 = new QVBoxLayout(tsReadCsv);
    page1->addWidget(NewPageHeading("Verify CSV reader output", tsReadCsv));
    auto* counts = new QFormLayout();
    // The dash stands for "not read yet" until ReadCsv fills in the counts.
    edColumns = new QLineEdit("-", tsReadCsv);
    edColumns->setObjectName("edColumns");
    edColumns->setReadOnly(true);
    edRows = new QLineEdit("-", tsReadCsv);
    edRows->setObjectName("edRows");
    edRows->setReadOnly(true);
    counts->addRow("Columns:", edColumns);
    counts->addRow("Rows:", edRows);
    page1->addLayout(counts);
    page1->addStretch(1);
    pcWizard->addWidget(tsReadCsv);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnPrev = new QPushButton("< Previous", this);
    btnPrev->setObjectName("btnPrev");
    btnNext = new QPushButton("Next >", this);
    btnNext->setObjectName("btnNext");
    btnNext->setDefault(false);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of these.
    btnNext->setAutoDefault(false);
    btnPrev->setAutoDefault(false);
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    layout->addLayout(buttons);

    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnPrev, &QPushButton::clicked, this, [this] { btnPrevClick(); });
}

// The stacked widget takes ownership of the page. Its page count decides where Next turns into
// Finish, so the buttons are refreshed through Restart.
void CsvWizard::AddLastPage(QWidget* page)
{
    pcWizard->addWidget(page);
    Restart();
}

// Only the position is reset: the separator, the counts and the rows already read stay.
void CsvWizard::Restart()
{
    page_ = 0;
    pcWizard->setCurrentIndex(0);
    UpdateButtons();
}

void CsvWizard::UpdateButtons()
{
    // With three pages last is 2: Previous is hidden on page 0 and Next reads "Finish" on page 2.
    const int last = pcWizard->count() - 1;
    btnPrev->setVisible(page_ != 0);
    btnNext->setText(page_ == last ? "Finish" : "Next >");
}

// A plain box gets an empty caption instead of the wizard's own. The icon number must be a
// Dialogs::Icon value, as it is cast straight back.
void CsvWizard::ShowBox(const std::string& text, int icon, bool plain)
{
    Dialogs::Get().MessageBox(this, text, plain ? std::string() : windowTitle().toStdString(),
                              Dialogs::Buttons::Ok, static_cast<Dialogs::Icon>(icon));
}

// csvFileName must be set before this runs. False means the user has been told why and the wizard
// should stay on its page.
bool CsvWizard::ReadCsv()
{
    const QString separator = edFieldSeparator->toPlainText();
    // The separator must be one ASCII character because it is passed on as a single char; an empty
    // box or two characters are refused too.
    if (separator.size() != 1 || separator.at(0).unicode() > 0x7f) {
        ShowBox("Enter separator first!", static_cast<int>(Dialogs::Icon::None), true);
        return false;
    }
    const char sep = static_cast<char>(separator.at(0).unicode());
    // The quote already encloses fields in CSV, so it cannot also divide them.
    if (sep == '"') {
        ShowBox("Double-quote is not allowed as a separator.",
                static_cast<int>(Dialogs::Icon::None), true);
        return false;
    }
    AnsiString error;
    if (ReadCsvFile(csvFileName, sep, rows, error) != 0) {
        ShowBox("Failed to parse " + csvFileName + ".\n" + error,
                static_cast<int>(Dialogs::Icon::Error), false);
        return false;
    }
    edRows->setText(QString::number(rows.size()));
    // The width shown is the first row's; an empty table shows 0.
    edColumns->setText(QString::number(rows.empty() ? 0 : rows[0].size()));
    return true;
}

void CsvWizard::btnNextClick()
{
    // The file is parsed again each time the first page is left, so going back and changing the
    // separator takes effect. On failure the page stays.
    if (page_ == 0 && !ReadCsv())
        return;
    // Runs before the page changes, and again whenever the user returns and presses Next. If this
    // is also the last page, Finish follows in the same click.
    if (page_ == 1)
        ReadCsvPageDone();
    if (page_ < pcWizard->count() - 1) {
        page_++;
        pcWizard->setCurrentIndex(page_);
        UpdateButtons();
        return;
    }
    Finish();
}

void CsvWizard::btnPrevClick()
{
    // Previous is hidden on the first page; this also keeps page_ from going below 0 if the method
    // is called directly.
    if (page_ < 1)
        return;
    page_--;
    pcWizard->setCurrentIndex(page_);
    UpdateButtons();
}

void CsvWizard::lblInfo2Click()
{
    OpenLink(lblInfo2->text().toStdString());
}

// Only a left-button release on the link label is consumed; other events go on to QDialog, so the
// label still paints and reacts as usual.
bool CsvWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblInfo2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        lblInfo2Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
