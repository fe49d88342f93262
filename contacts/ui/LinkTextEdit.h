#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <vector>

// A plain-text editor that finds the addresses in its text (a scheme such as
// "https:" or "sip:", or a word starting with "www."), underlines them and
// opens the one under the mouse on a left click. Only the addresses that
// OpenableLink accepts are opened; the others are shown but do nothing.
class LinkTextEdit : public QPlainTextEdit
{
  public:
    explicit LinkTextEdit(QWidget* parent = nullptr);

    struct Link
    {
        int start = 0; // position in the line
        int length = 0;
    };
    // The addresses of one line of text, in order.
    static std::vector<Link> FindLinks(const QString& line);

    // The address at a position of the document; empty when none.
    QString LinkAt(int position) const;

    // Sets the text, puts the caret at its end and scrolls it into view.
    void SetTextCaretAtEnd(const QString& text);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};
