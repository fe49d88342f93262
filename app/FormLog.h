#pragma once

#include "config/Colors.h"
#include "config/Log.h"
#include "config/Mutex.h"
#include "platform/AnsiString.h"

#include <QWidget>
#include <atomic>
#include <deque>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The log window. Lines reach it from any thread through OnLog (the log's
// callback) and wait in a bounded queue; the GUI thread moves them into the
// text control at most twice a second, half a second after the first line
// that found the queue empty. Closing only hides it: the queue keeps filling
// and is still moved in, so the window holds the latest lines whenever it is
// opened.
class TfrmLog : public QWidget
{
  public:
    // One line waiting to be shown; lines from the log carry clWindowText.
    struct LogEntry
    {
        TColor color;
        AnsiString text;
    };

    explicit TfrmLog(QWidget* parent = nullptr);
    ~TfrmLog() override;

    // The most lines the window keeps and the most entries the queue holds
    // (0: the window stays empty). Read by logging threads.
    std::atomic<unsigned> maxUiLogLines{1000};

    // The log's callback with this window as its object; it calls nothing
    // once the window is gone. AttachToLog installs it under the log's lock.
    CLog::Callback LogCallback();
    void AttachToLog();

    // On the logging thread, with the log's lock held.
    void OnLog(const char* text);
    // Any thread: queue one entry, dropping the oldest past maxUiLogLines.
    void AddEntry(TColor color, const AnsiString& text);

    // Moves the queued lines into redMain (on the GUI thread, 500 ms after
    // the first line queued since the last move).
    void tmrUpdateTimer();
    // Switches and console font from the settings.
    void UpdateUi();

    // The save dialog's starting folder ("" for the current directory).
    std::string saveDialogInitialDir;

    // Event handlers of the controls.
    void btnClearClick();
    void miCopyClick();
    void miSaveToFileClick();
    void chbLogMessagesClick();
    void chbLogToFileClick();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Shared with the installed callback; cleared under the log's lock when
    // the window goes away, so a thread printing never reaches a dead window.
    struct Link
    {
        TfrmLog* window = nullptr;
    };
    struct Sink
    {
        std::shared_ptr<Link> link;
        void operator()(const char* text) const;
    };

    void buildControls();
    bool FormKeyPress(int key);
    int textLineCount() const;
    void dropFirstLines(int count);
    bool saveLines(const std::string& path, std::string& error) const;
    static std::string consoleFontName();

    QPlainTextEdit* redMain = nullptr;
    QWidget* pnlBottom = nullptr;
    QPushButton* btnClear = nullptr;
    QCheckBox* chbAutoScroll = nullptr;
    QCheckBox* chbLogMessages = nullptr;
    QCheckBox* chbLogToFile = nullptr;
    QMenu* pmenuRichEdit = nullptr;
    QAction* miCopy = nullptr;
    QAction* miSaveToFile = nullptr;
    QTimer* tmrUpdate = nullptr;

    Mutex mutex; // guards logQueue
    std::deque<LogEntry> logQueue;
    std::shared_ptr<Link> link;
};

// The window, created right after the main window.
extern TfrmLog* frmLog;
