/*
 * Exchanges text messages with one peer in a window of its own: typed text is queued for the
 * engine, and sent text, received text and failed results are appended to one history. Each
 * request gets a number that is kept until OnMessageStatus reports its result. The target follows
 * the address field until SetTarget, a send or an incoming message locks it. The window is
 * registered with SimpleMessages from the end of its construction until it is closed or destroyed.
 * It deletes itself on closing, so it has to be created with new.
 */
#include "app/FormMessage.h"

#include "app/SimpleMessages.h"
#include "engine/queues/ControlQueue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Shared by all message windows, so a number belongs to one window only and a status can be
// matched to its sender.
int nextRequestUid = 0;

bool openWithDesktop(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

// The link texts the history turns into links.
const QRegularExpression& linkPattern()
{
    // A link ends at white space, a quote or an angle bracket: "<sip:100@host>" gives
    // sip:100@host. IsOpenableLink has to accept the same schemes, or a link would be shown that
    // does nothing when clicked.
    static const QRegularExpression re(R"((?:https?://|mailto:|sips?:|tel:)[^\s<>"]+)",
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

// Clicked links are opened through this pointer, so another function can take the place of the
// desktop call.
bool (*TfrmMessage::openLink)(const QString& url) = openWithDesktop;

// A list of what may be opened: any other scheme, such as file, and text without a scheme are
// refused.
bool TfrmMessage::IsOpenableLink(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "sip" ||
           scheme == "sips" || scheme == "tel";
}

TfrmMessage::TfrmMessage() : QWidget(nullptr, Qt::Window)
{
    setObjectName("frmMessage");
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Closing the last message window must not end the program, whose main window may be hidden in
    // the tray.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle("Text messages");
    resize(318, 273);
    setMinimumSize(250, 250);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lblNumber = new QLabel("Number/URI", this);
    edTarget = new QLineEdit(this);
    edTarget->setObjectName("edTarget");
    top->addWidget(lblNumber);
    top->addWidget(edTarget, 1);
    layout->addLayout(top);

    memoMain = new QTextBrowser(this);
    memoMain->setObjectName("memoMain");
    memoMain->setReadOnly(true);
    memoMain->setFocusPolicy(Qt::NoFocus);
    // Links are opened here, by scheme, never by the browser itself.
    memoMain->setOpenLinks(false);
    memoMain->setOpenExternalLinks(false);
    memoMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memoMain, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSendOnEnter = new QToolButton(this);
    btnSendOnEnter->setObjectName("btnSendOnEnter");
    btnSendOnEnter->setText("\u21b5");
    btnSendOnEnter->setToolTip("Send on [Enter]");
    btnSendOnEnter->setCheckable(true);
    btnSendOnEnter->setChecked(true);
    btnSend = new QPushButton("Send", this);
    btnSend->setObjectName("btnSend");
    buttons->addWidget(btnSendOnEnter);
    buttons->addWidget(btnSend);
    layout->addLayout(buttons);

    memoInput = new QPlainTextEdit(this);
    memoInput->setObjectName("memoInput");
    memoInput->setFixedHeight(80);
    // The editor would take Enter as a line break itself, so the key has to be caught before it
    // gets there.
    memoInput->installEventFilter(this);
    layout->addWidget(memoInput);

    connect(edTarget, &QLineEdit::textChanged, this,
            [this](const QString& text) { UpdateTarget(text.toStdString()); });
    connect(btnSend, &QPushButton::clicked, this, [this] {
        // SendText does not check for empty input; both of its callers do.
        if (!memoInput->toPlainText().isEmpty())
            SendText();
    });
    connect(memoInput, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = memoInput->toPlainText();
        if (text.size() > kMaxInput) {
            // setPlainText raises textChanged again; the nested call finds the text at the limit
            // and stops. It also puts the cursor at the start, hence the move to the end.
            memoInput->setPlainText(text.left(kMaxInput));
            memoInput->moveCursor(QTextCursor::End);
        }
    });
    connect(memoMain, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        const QString text = url.toString();
        if (IsOpenableLink(text))
            openLink(text);
    });
    SimpleMessages::Register(this);
}

TfrmMessage::~TfrmMessage()
{
    // Covers a window destroyed without being closed. After a close this is the second call, so
    // Unregister has to accept a window it no longer holds.
    SimpleMessages::Unregister(this);
}

// With the button checked, Enter sends and Ctrl+Enter breaks the line. Unchecked, both go on to
// the editor.
bool TfrmMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == memoInput && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && btnSendOnEnter->isChecked()) {
            if (key->modifiers() & Qt::ControlModifier) {
                memoInput->insertPlainText("\n");
            } else if (!memoInput->toPlainText().isEmpty()) {
                SendText();
            }
            // Consumed even when the input is empty, so Enter leaves no blank line behind.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMessage::closeEvent(QCloseEvent* event)
{
    // The deletion after a close waits for the event loop; until then the closing window must no
    // longer be found for new messages.
    SimpleMessages::Unregister(this);
    event->accept();
}

void TfrmMessage::UpdateTarget(const AnsiString& text)
{
    if (targetLocked)
        return;
    target = text;
    setWindowTitle(QString::fromStdString("Text: " + text));
}

void TfrmMessage::SetTarget(const AnsiString& text)
{
    // Has to come before the lock, which makes UpdateTarget return without doing anything.
    UpdateTarget(text);
    targetLocked = true;
    edTarget->blockSignals(true);
    edTarget->setText(QString::fromStdString(text));
    edTarget->blockSignals(false);
    edTarget->setEnabled(false);
}

void TfrmMessage::SetText(const AnsiString& text)
{
    // Only fills the input and sends nothing. The textChanged handler cuts it to kMaxInput like
    // typed text.
    memoInput->setPlainText(QString::fromStdString(text));
}

void TfrmMessage::addLine(Line kind, const QString& text)
{
    QTextCursor cursor(memoMain->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; adding another would leave a blank first line.
    if (!memoMain->document()->isEmpty())
        cursor.insertBlock();
    QTextBlockFormat block;
    const bool body = kind == Line::OwnText || kind == Line::PeerText;
    block.setTextIndent(body ? 10 : 0);
    cursor.setBlockFormat(block);
    QTextCharFormat format;
    format.setFontPointSize(body ? 10 : 8);
    format.setFontWeight(kind == Line::OwnHeader || kind == Line::PeerHeader ? QFont::Bold
                                                                             : QFont::Normal);
    format.setFontItalic(kind == Line::Result);
    switch (kind) {
    case Line::OwnHeader:
    case Line::Result:
        format.setForeground(QColor(128, 128, 128));
        break;
    case Line::OwnText:
        format.setForeground(QColor(0, 0, 255));
        break;
    case Line::PeerHeader:
        format.setForeground(QColor(0, 0, 0));
        break;
    case Line::PeerText:
        format.setForeground(QColor(255, 0, 0));
        break;
    }
    // Plain text only; link texts become links by their own format, so no
    // markup from the peer is ever read.
    int at = 0;
    QRegularExpressionMatchIterator it = linkPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        cursor.insertText(text.mid(at, m.capturedStart() - at), format);
        // A copy, so the link keeps the line's colour and size while the text after it is not part
        // of the anchor.
        QTextCharFormat link = format;
        link.setAnchor(true);
        link.setAnchorHref(m.captured());
        link.setFontUnderline(true);
        cursor.insertText(m.captured(), link);
        at = static_cast<int>(m.capturedEnd());
    }
    cursor.insertText(text.mid(at), format);
    memoMain->verticalScrollBar()->setValue(memoMain->verticalScrollBar()->maximum());
}

void TfrmMessage::SendText()
{
    targetLocked = true;
    edTarget->setEnabled(false);
    const AnsiString to = edTarget->text().toStdString();
    const QString message = memoInput->toPlainText();
    const int uid = nextRequestUid++;
    // Remembered before the request is queued, so that its status finds the number here.
    requestUids.insert(uid);
    // Refused when the queue is full; the line is shown all the same.
    ControlQueue::Instance()->SendMessage(uid, 0, to, message.toStdString());
    addLine(Line::OwnHeader,
            "Me: (" + QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat) +
                ") ");
    addLine(Line::OwnText, message);
    memoInput->clear();
}

void TfrmMessage::AddIncomingMessage(const AnsiString& /*contentType*/, const AnsiString& body)
{
    targetLocked = true;
    addLine(Line::PeerHeader, "Peer: (" + QTime::currentTime().toString("HH:mm:ss") + ") ");
    addLine(Line::PeerText, QString::fromStdString(body));
    if (!isActiveWindow())
        QApplication::alert(this);
}

// Returns -1 for a request this window is not waiting for, else 0. A request error takes
// precedence over the SIP code. Code 200 adds no line; 404 with the reason "Not Found" adds
// "Received SIP/404 answer, Not Found".
int TfrmMessage::OnMessageStatus(int requestUid, int requestError, int sipCode,
                                 const AnsiString& reason)
{
    if (!requestUids.count(requestUid))
        return -1;
    QString text;
    if (requestError != 0)
        text = QString("Error %1 sending request").arg(requestError);
    else if (sipCode != 200)
        text = reason.empty() ? QString("Received SIP/%1 answer").arg(sipCode)
                              : QString("Received SIP/%1 answer, %2")
                                    .arg(sipCode)
                                    .arg(QString::fromStdString(reason));
    if (!text.isEmpty())
        addLine(Line::Result, text);
    // One status settles a request; a second one with the same number gets -1.
    requestUids.erase(requestUid);
    return 0;
}
