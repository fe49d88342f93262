#pragma once

#include <QWidget>
#include <functional>
#include <string>

class TScEdit;

// The embedded source editor of the script window and the settings patch
// window: one TScEdit filling the widget, with brace highlighting, folding
// by clicks in the fold margin, a line-number margin that grows and shrinks
// with the document, and a change notification for its owner.
class TfrmTextEditor : public QWidget
{
  public:
    explicit TfrmTextEditor(QWidget* owner = nullptr);

    // 0 C-like, 1 JSON, 2 Lua. The font goes first: every lexer set-up
    // copies the default style to all others.
    void SetSyntax(int syntax);
    // Replaces the whole document with the bytes of `text` (UTF-8); loading
    // cannot be undone.
    void SetText(const std::string& text);
    std::string GetText() const;

    TScEdit* Edit() const { return edit; }

    // Called once for every insertion and deletion of text.
    std::function<void()> onChange;

  private:
    void updateBraceHighlight();
    void textModified();
    void updateMarginWidth();
    void marginClicked(int position, int margin);

    TScEdit* edit = nullptr;
    int marginScale = 10; // the power of ten the number margin fits
    std::string fontName = "Courier New";
    int fontSize = 10;
    int syntax = 2;
};
