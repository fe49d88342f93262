#include "app/FormLog.h"

#include "config/AtomicFile.h"
#include "config/ScopedLock.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

TfrmLog* frmLog = nullptr;

TfrmLog::TfrmLog(QWidget* parent) : QWidget(parent, Qt::Window), link(std::make_shared<Link>())
{
    link->window = this;
    setObjectName("frmLog");
    setWindowTitle("Log");
    resize(635, 294);
    setMinimumSize(200, 80);
    // Closing the log never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildControls();

    // Started by the first line queued after a drain, so the window moves
    // lines in at most twice a second and never wakes while nothing comes.
    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName("tmrUpdate");
    tmrUpdate->setInterval(500);
    tmrUpdate->setSingleShot(true);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmLog::tmrUpdateTimer);
}

TfrmLog::~TfrmLog()
{
    // The log's lock first, as everywhere: a line being delivered right now
    // finishes before the window goes.
    ScopedLock<Mutex> lock(CLog::LogMutex());
    link->window = nullptr;
    CLog* log = CLog::Instance();
    if (const Sink* sink = log->callbackLog.target<Sink>(); sink && sink->link == link)
        log->callbackLog = nullptr;
    if (frmLog == this)
        frmLog = nullptr;
}

void TfrmLog::buildControls()
{
    redMain = new QPlainTextEdit(this);
    redMain->setObjectName("redMain");
    redMain->setReadOnly(true);
    // A log only grows at its end and loses its first lines: an undo history
    // would keep every line ever shown (and every trim) alive.
    redMain->setUndoRedoEnabled(false);
    // Keeps the selection and caret working for the keyboard and mouse.
    redMain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    redMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    redMain->setContextMenuPolicy(Qt::CustomContextMenu);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName("pnlBottom");
    pnlBottom->setFixedHeight(30);
    btnClear = new QPushButton("Clear", pnlBottom);
    btnClear->setObjectName("btnClear");
    chbAutoScroll = new QCheckBox("Auto Scroll", pnlBottom);
    chbAutoScroll->setObjectName("chbAutoScroll");
    chbAutoScroll->setChecked(true);
    chbLogMessages = new QCheckBox("Log received and transmitted SIP messages", pnlBottom);
    chbLogMessages->setObjectName("chbLogMessages");
    chbLogToFile = new QCheckBox("Log to file", pnlBottom);
    chbLogToFile->setObjectName("chbLogToFile");

    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->addWidget(btnClear);
    bottom->addWidget(chbAutoScroll);
    bottom->addWidget(chbLogMessages);
    bottom->addWidget(chbLogToFile);
    bottom->addStretch();

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(redMain);
    main->addWidget(pnlBottom);

    pmenuRichEdit = new QMenu(this);
    pmenuRichEdit->setObjectName("pmenuRichEdit");
    miCopy = pmenuRichEdit->addAction("&Copy");
    miCopy->setObjectName("miCopy");
    miSaveToFile = pmenuRichEdit->addAction("Save to file");
    miSaveToFile->setObjectName("miSaveToFile");

    connect(redMain, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        pmenuRichEdit->popup(redMain->viewport()->mapToGlobal(pos));
    });
    connect(miCopy, &QAction::triggered, this, &TfrmLog::miCopyClick);
    connect(miSaveToFile, &QAction::triggered, this, &TfrmLog::miSaveToFileClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmLog::btnClearClick);
    // clicked, not toggled: only the user's click changes the settings.
    connect(chbLogMessages, &QCheckBox::clicked, this, &TfrmLog::chbLogMessagesClick);
    connect(chbLogToFile, &QCheckBox::clicked, this, &TfrmLog::chbLogToFileClick);

    // Escape closes the window whichever control has the focus.
    for (QWidget* w : {static_cast<QWidget*>(redMain), static_cast<QWidget*>(btnClear),
                       static_cast<QWidget*>(chbAutoScroll), static_cast<QWidget*>(chbLogMessages),
                       static_cast<QWidget*>(chbLogToFile)})
        w->installEventFilter(this);
}

// ---- log side: any thread ----

void TfrmLog::Sink::operator()(const char* text) const
{
    // Called under the log's lock, which the window's destructor also takes.
    if (link->window)
        link->window->OnLog(text);
}

CLog::Callback TfrmLog::LogCallback()
{
    return Sink{link};
}

void TfrmLog::AttachToLog()
{
    ScopedLock<Mutex> lock(CLog::LogMutex());
    CLog::Instance()->callbackLog = LogCallback();
}

void TfrmLog::OnLog(const char* text)
{
    ScopedLock<Mutex> lock(mutex);
    AddEntry(clWindowText, text);
}

void TfrmLog::AddEntry(TColor color, const AnsiString& text)
{
    ScopedLock<Mutex> lock(mutex);
    const bool wasEmpty = logQueue.empty();
    logQueue.push_back(LogEntry{color, text});
    if (logQueue.size() > maxUiLogLines.load())
        logQueue.pop_front();
    // Any thread may get here; the timer is started on the GUI thread. A
    // call queued for a window that is gone by then is dropped by Qt.
    if (wasEmpty && !logQueue.empty())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!tmrUpdate->isActive())
                    tmrUpdate->start();
            },
            Qt::QueuedConnection);
}

// ---- GUI thread ----

int TfrmLog::textLineCount() const
{
    // Lines as the text holds them: a text ending in a line break has no
    // further line after it.
    int count = redMain->document()->blockCount();
    if (redMain->document()->lastBlock().length() <= 1) // only its end mark
        count--;
    return count;
}

void TfrmLog::dropFirstLines(int count)
{
    QTextCursor cursor(redMain->document());
    cursor.movePosition(QTextCursor::Start);
    QTextBlock block = redMain->document()->findBlockByNumber(count);
    if (block.isValid())
        cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
    else
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void TfrmLog::tmrUpdateTimer()
{
    // Take the queue in one short step: logging threads wait on the window's
    // lock while they hold the log's, so they must not wait for the control.
    std::deque<LogEntry> entries;
    {
        ScopedLock<Mutex> lock(mutex);
        entries.swap(logQueue);
    }
    if (entries.empty())
        return;

    QTextCursor before = redMain->textCursor();
    int selStart = std::min(before.anchor(), before.position());
    int selLength = std::abs(before.position() - before.anchor());
    QScrollBar* vbar = redMain->verticalScrollBar();
    int firstVisible = vbar->value();
    redMain->setUpdatesEnabled(false);

    QString fontName = QString::fromStdString(consoleFontName());
    QTextCursor end(redMain->document());
    end.movePosition(QTextCursor::End);
    for (const LogEntry& entry : entries) {
        QTextCharFormat format;
        // System colours (the window text) come from the palette.
        if ((static_cast<uint32_t>(entry.color) >> 24) == 0)
            format.setForeground(
                QColor(entry.color & 0xFF, (entry.color >> 8) & 0xFF, (entry.color >> 16) & 0xFF));
        if (!fontName.isEmpty())
            format.setFontFamilies({fontName});
        // Plain text: a line from a peer never becomes markup. A CR LF of a
        // SIP trace is one line break.
        end.insertText(QString::fromStdString(entry.text), format);
    }

    int lines = textLineCount();
    int limit = static_cast<int>(std::min<unsigned>(maxUiLogLines.load(), INT32_MAX));
    if (lines > limit)
        dropFirstLines(lines - limit);

    int length = redMain->document()->characterCount() - 1;
    QTextCursor restored(redMain->document());
    restored.setPosition(std::min(selStart, length));
    restored.setPosition(std::min(selStart + selLength, length), QTextCursor::KeepAnchor);
    redMain->setTextCursor(restored);

    if (chbAutoScroll->isChecked()) {
        redMain->moveCursor(QTextCursor::End);
        redMain->ensureCursorVisible();
        // The caret on the empty line after the last break may be in view
        // while the scroll bar is one line short of the end.
        vbar->setValue(vbar->maximum());
    } else {
        vbar->setValue(firstVisible);
    }
    redMain->setUpdatesEnabled(true);
}

void TfrmLog::btnClearClick()
{
    // Only what is shown: lines still queued appear at the next tick.
    redMain->clear();
}

void TfrmLog::closeEvent(QCloseEvent* event)
{
    // Hidden, not destroyed.
    event->accept();
    hide();
}

bool TfrmLog::FormKeyPress(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    close();
    return true;
}

void TfrmLog::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyPress(event->key()))
        QWidget::keyPressEvent(event);
}

bool TfrmLog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TfrmLog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    redMain->viewport()->update();
}

void TfrmLog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateUi();
}

void TfrmLog::miCopyClick()
{
    // selection() keeps line breaks as "\n"; an empty selection copies "".
    QGuiApplication::clipboard()->setText(redMain->textCursor().selection().toPlainText());
}

// "yyyymmdd_hhnnss" of the local time.
static std::string timeStampName()
{
    time_t now = time(nullptr);
    struct tm local
    {
    };
    localtime_r(&now, &local);
    char buf[32];
    strftime(buf, sizeof(buf), "%Y%m%d_%H%M%S", &local);
    return buf;
}

void TfrmLog::miSaveToFileClick()
{
    FileDialogRequest request;
    request.parent = this;
    request.initialDir = saveDialogInitialDir;
    request.fileName = saveDialogInitialDir.empty() ? timeStampName()
                                                    : saveDialogInitialDir + "/" + timeStampName();
    request.defaultExt = "log";
    request.filter = "Log files (*.log)|*.log|Text files (*.txt)|*.txt|Any files|*.*";
    request.confirmOverwrite = true;
    std::string path;
    if (!Dialogs::Get().SaveFile(request, path))
        return;
    std::string error;
    if (!saveLines(path, error)) {
        LOG("Failed to save log to %s: %s\n", path.c_str(), error.c_str());
        Dialogs::Get().MessageBox(this, "Failed to save log to " + path + ": " + error, "Log",
                                  Dialogs::Buttons::Ok, Dialogs::Icon::Error);
    }
}

// Every line of redMain with CR LF, as the log file stores its lines. Like
// the log it may hold private data: only the owner may read it.
bool TfrmLog::saveLines(const std::string& path, std::string& error) const
{
    std::string bytes;
    int lines = textLineCount();
    QTextBlock block = redMain->document()->firstBlock();
    for (int i = 0; i < lines && block.isValid(); i++, block = block.next())
        bytes += block.text().toStdString() + "\r\n";
    int err = WriteFileAtomically(path, bytes, 0600);
    if (err != 0)
        error = strerror(err);
    return err == 0;
}
