/*
 * Wraps the Scintilla control and reacts to its notifications. A caret move or other update
 * refreshes the brace highlight, a text change calls the owner's onChange and then refits the
 * number margin, and a margin click folds. marginScale remembers which line counts the margin
 * already fits, so most edits need no new measurement; it has to be reset whenever the lexer
 * set-up changes the margin.
 */
#include "editor/FormTextEditor.h"

#include "editor/ScEdit.h"

#include <QVBoxLayout>
#include <string>

TfrmTextEditor::TfrmTextEditor(QWidget* owner) : QWidget(owner)
{
    setObjectName("frmTextEditor");
    setWindowTitle("Script editor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edit = new TScEdit(this);
    layout->addWidget(edit);
    setFocusProxy(edit);

    connect(edit, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { updateBraceHighlight(); });
    // The event mask set in TScEdit::setupCommon limits this signal to insertions and deletions,
    // so restyling does not reach onChange.
    connect(edit, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int, const char*, int, int, int, int, int, int, int) { textModified(); });
    connect(edit, &QsciScintillaBase::SCN_MARGINCLICK, this,
            [this](int position, int, int margin) { marginClicked(position, margin); });

    edit->SetLexer(syntax);
    edit->SetFont(fontName, fontSize);
}

void TfrmTextEditor::SetSyntax(int value)
{
    edit->SetFont(fontName, fontSize);
    syntax = value;
    edit->SetLexer(syntax);
    // The set-up sized the number margin for two digits again.
    marginScale = 10;
    // Below 100 lines this returns early, since two digits already fit; a longer document is
    // measured again in the new style.
    updateMarginWidth();
}

void TfrmTextEditor::SetText(const std::string& text)
{
    edit->SendText(QsciScintillaBase::SCI_SETTEXT, 0, text.c_str());
    // Emptied after the text is set, because setting it is itself an undoable action. It also
    // sends change notifications, so a load can run onChange.
    edit->Send(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

std::string TfrmTextEditor::GetText() const
{
    const long length = edit->Send(QsciScintillaBase::SCI_GETLENGTH);
    // One byte more than the document, for the NUL that Scintilla writes after the text; the
    // resize below drops it.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    edit->SendText(QsciScintillaBase::SCI_GETTEXT, static_cast<uintptr_t>(length) + 1, text.data());
    text.resize(static_cast<size_t>(length));
    return text;
}

void TfrmTextEditor::updateBraceHighlight()
{
    // Only the character before the caret counts.
    const long before = edit->Send(QsciScintillaBase::SCI_GETCURRENTPOS) - 1;
    // With the caret at the start, before is -1 and nothing matches. A character that is no brace
    // and a brace without a partner also give -1, and the else branch then removes the old
    // highlight.
    const long match =
        edit->Send(QsciScintillaBase::SCI_BRACEMATCH, static_cast<uintptr_t>(before));
    if (match >= 0)
        edit->Send(QsciScintillaBase::SCI_BRACEHIGHLIGHT, static_cast<uintptr_t>(before), match);
    else
        edit->Send(QsciScintillaBase::SCI_BRACEHIGHLIGHT, static_cast<uintptr_t>(-1), -1);
}

void TfrmTextEditor::textModified()
{
    if (onChange)
        onChange();
    updateMarginWidth();
}

void TfrmTextEditor::updateMarginWidth()
{
    long lines = edit->Send(QsciScintillaBase::SCI_GETLINECOUNT);
    if (lines < 10)
        lines = 10;
    // The width still fits while marginScale <= lines < 10 * marginScale. With marginScale 10,
    // going from 99 to 100 lines fails the first test (100 / 10 is 10); back at 99 with
    // marginScale 100, the second test fails and the margin shrinks.
    if (lines / marginScale < 10 && lines >= marginScale)
        return;
    // For 1234 lines the loop ends with digits 3 and scale 1000, and the sample is "0000".
    int digits = 0; // the integer part of log10(lines)
    int scale = 1;
    for (long rest = lines; rest >= 10; rest /= 10) {
        digits++;
        scale *= 10;
    }
    marginScale = scale;
    // Two digits up to 99 lines, one more for each power of ten, six at most.
    const std::string sample(static_cast<size_t>(digits < 2   ? 2
                                                 : digits > 5 ? 6
                                                              : digits + 1),
                             '0');
    const long width = edit->SendText(QsciScintillaBase::SCI_TEXTWIDTH,
                                      QsciScintillaBase::STYLE_LINENUMBER, sample.c_str());
    edit->Send(QsciScintillaBase::SCI_SETMARGINWIDTHN, 0, width + 4);
}

void TfrmTextEditor::marginClicked(int position, int margin)
{
    const long line =
        edit->Send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<uintptr_t>(position));
    // Margin 1 is the fold margin; margin 0 holds the line numbers.
    if (margin == 1)
        edit->Send(QsciScintillaBase::SCI_TOGGLEFOLD, static_cast<uintptr_t>(line));
}
