#pragma once

#include <Qsci/qsciscintilla.h>
#include <cstdint>
#include <functional>
#include <string>

// The editing control of the embedded source editor: QScintilla's widget,
// driven only by Scintilla messages. It knows three syntaxes and the font of
// the default style; everything else (notifications, the margin rule) is its
// owner's, TfrmTextEditor.
class TScEdit : public QsciScintilla
{
  public:
    enum Syntax
    {
        SyntaxCpp = 0,
        SyntaxJson = 1,
        SyntaxLua = 2
    };

    explicit TScEdit(QWidget* parent = nullptr);

    // The lexer set-up of the syntax (any other value: none), then the set-up
    // every syntax shares (folding, margins, markers, tabs, events, caret).
    void SetLexer(int syntax);
    // Font of the default style; the lexer set-ups copy it to every style,
    // so it must come first.
    void SetFont(const std::string& name, int size);

    // Every message the editor sends goes through here.
    long Send(unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0) const;
    long SendText(unsigned msg, uintptr_t wParam, const char* text) const;

    // Sees every message sent through Send before it is sent, so tests can
    // follow what the editor asks of Scintilla.
    std::function<void(unsigned msg, uintptr_t wParam, intptr_t lParam)> onSend;

  private:
    void setupCpp();
    void setupJson();
    void setupLua();
    void setupCommon();
    void setFore(int style, int r, int g, int b);
    void setBack(int style, int r, int g, int b);
    void setBraceStylesAndCaretLine();
};

// Scintilla wants colours as 0xBBGGRR.
constexpr long ScintillaColour(int r, int g, int b)
{
    return static_cast<long>(r) | (static_cast<long>(g) << 8) | (static_cast<long>(b) << 16);
}
