/*
 * Finds addresses in plain text, underlines them and opens the one that is clicked. FindLinks is
 * the single source for this: the highlighter, LinkAt and the mouse handler all use it, so what is
 * underlined is also what reacts to a click. It works on one line, that is one text block, and its
 * positions count from the start of that block.
 */
#include "contacts/ui/LinkTextEdit.h"

#include "platform/UrlOpener.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>

namespace {

// The word boundary keeps "xsip:100" from matching, and the excluded characters end an address at
// a space, quote or angle bracket: "<sip:100>" gives "sip:100". The pattern is compiled once, at
// the first call.
const QRegularExpression& LinkPattern()
{
    // The schemes an edit control of this kind recognises, and "www." words.
    static const QRegularExpression pattern(
        QStringLiteral(
            "\\b(?:(?:https?|ftp|file|mailto|sips?|tel|news|nntp|telnet|gopher|wais|prospero):"
            "[^\\s<>\"]+|www\\.[^\\s<>\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Punctuation that ends a sentence is not part of the address before it.
int TrimmedLength(const QString& line, int start, int length)
{
    static const QString trailing = QStringLiteral(".,;:!?)]}'");
    // Strips from the end, one character at a time: "sip:100)." goes from 9 to 7. At least one
    // character remains.
    while (length > 1 && trailing.contains(line.at(start + length - 1)))
        length--;
    return length;
}

class LinkHighlighter : public QSyntaxHighlighter
{
  public:
    explicit LinkHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

  protected:
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat format;
        format.setFontUnderline(true);
        format.setForeground(QColor(0, 0, 238));
        for (const LinkTextEdit::Link& link : LinkTextEdit::FindLinks(text))
            setFormat(link.start, link.length, format);
    }
};

} // namespace

LinkTextEdit::LinkTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // The document is the highlighter's parent and deletes it, so no pointer is kept.
    new LinkHighlighter(document());
    // A bar that is always there keeps the text width constant, so lines don't wrap anew once the
    // text outgrows the window.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

std::vector<LinkTextEdit::Link> LinkTextEdit::FindLinks(const QString& line)
{
    std::vector<Link> links;
    auto it = LinkPattern().globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const int start = static_cast<int>(match.capturedStart());
        const int length = TrimmedLength(line, start, static_cast<int>(match.capturedLength()));
        links.push_back({start, length});
    }
    return links;
}

QString LinkTextEdit::LinkAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return {};
    const QString line = block.text();
    const int column = position - block.position();
    for (const Link& link : FindLinks(line)) {
        // The end is exclusive. In a block starting at 20, a link at 5 of length 7 covers
        // positions 25 to 31, and 32 is outside.
        if (column >= link.start && column < link.start + link.length)
            return line.mid(link.start, link.length);
    }
    return {};
}

void LinkTextEdit::SetTextCaretAtEnd(const QString& text)
{
    setPlainText(text);
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

void LinkTextEdit::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first because it places the caret and clears the selection; run later,
    // it would undo the selection made below.
    QPlainTextEdit::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QTextCursor cursor = cursorForPosition(event->position().toPoint());
    const QString link = LinkAt(cursor.position());
    if (link.isEmpty())
        return;
    // The address becomes the selection, as the user sees what was opened.
    const QTextBlock block = document()->findBlock(cursor.position());
    const int column = cursor.position() - block.position();
    for (const Link& found : FindLinks(block.text())) {
        if (column >= found.start && column < found.start + found.length) {
            QTextCursor selection(document());
            selection.setPosition(block.position() + found.start);
            // KeepAnchor leaves the anchor at the start of the link and moves only the caret,
            // which selects the text between.
            selection.setPosition(block.position() + found.start + found.length,
                                  QTextCursor::KeepAnchor);
            setTextCursor(selection);
        }
    }
    OpenLink(link.toStdString());
}
