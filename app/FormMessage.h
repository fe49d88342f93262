#pragma once

#include "platform/AnsiString.h"

#include <QWidget>
#include <set>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class QToolButton;

// One chat window: the conversation with one peer, an input box and the
// peer's number or URI. Parentless with its own taskbar entry; it adds
// itself to the open windows when made and leaves them when closed, and
// is freed then. Everything the peer sends is shown as plain text.
class TfrmMessage : public QWidget
{
  public:
    static constexpr int kMaxInput = 1989;

    TfrmMessage();
    ~TfrmMessage() override;

    void UpdateTarget(const AnsiString& text);
    // The target fixed for the life of the window, its box disabled.
    void SetTarget(const AnsiString& text);
    void SetText(const AnsiString& text);
    void SendText();
    void AddIncomingMessage(const AnsiString& contentType, const AnsiString& body);
    // 0 when the request was this window's (its result shown), -1 otherwise.
    int OnMessageStatus(int requestUid, int requestError, int sipCode, const AnsiString& reason);

    AnsiString target;
    bool targetLocked = false;
    bool incoming = false;
    std::set<int> requestUids;

    QLabel* lblNumber = nullptr;
    QLineEdit* edTarget = nullptr;
    QTextBrowser* memoMain = nullptr;
    QPlainTextEdit* memoInput = nullptr;
    QPushButton* btnSend = nullptr;
    QToolButton* btnSendOnEnter = nullptr;

    // Opens a link of the history; only web, mail and phone links, never
    // files or programs. Replaceable for tests.
    static bool (*openLink)(const QString& url);
    static bool IsOpenableLink(const QString& url);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Line
    {
        OwnHeader,
        OwnText,
        PeerHeader,
        PeerText,
        Result
    };
    void addLine(Line kind, const QString& text);
};
