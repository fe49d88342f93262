/*
 * Drives a text editor widget with real keystrokes, mouse clicks and Scintilla messages, then
 * reads the outcome back from the widget itself. The fixture hooks onSend and onChange before the
 * window is shown, so tests can inspect recorded messages and a change count as well as the final
 * state. Tests act through editor for syntax and whole text, through edit for keys and raw
 * messages, and query with send(). The last test builds its own dialog, because it needs a default
 * button competing for Enter.
 */
#include "editor/FormTextEditor.h"
#include "editor/ScEdit.h"

#include <QDialog>
#include <QFontDatabase>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Both parameters are kept signed, so a position of -1 can be compared as -1.
struct Sent
{
    unsigned msg;
    intptr_t wParam;
    intptr_t lParam;
};

// An editor in a window of its own, shown, with the messages it sends
// recorded from the moment it exists.
class TextEditorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        window.resize(400, 300);
        auto* layout = new QVBoxLayout(&window);
        editor = new TfrmTextEditor(&window);
        layout->addWidget(editor);
        edit = editor->Edit();
        // The cast turns an unsigned all-ones wParam back into -1, which lastHighlight() and the
        // brace test rely on.
        edit->onSend = [this](unsigned msg, uintptr_t w, intptr_t l) {
            sent.push_back({msg, static_cast<intptr_t>(w), l});
        };
        editor->onChange = [this] { changes++; };
        window.show();
        edit->setFocus();
        // A fatal failure in SetUp makes googletest skip the test body, so no test sends keys or
        // clicks to a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // For numeric arguments only; messages that take a string or a buffer call SendScintilla
    // directly to reach its pointer overloads.
    long send(unsigned msg, uintptr_t w = 0, intptr_t l = 0)
    {
        return edit->SendScintilla(msg, w, l);
    }

    // Text of exactly n lines: n - 1 line breaks and no trailing one, since Scintilla counts the
    // empty line after a final break. lines(3) is "x\nx\nx"; lines(1) is "x".
    std::string lines(int n)
    {
        std::string text;
        for (int i = 1; i < n; i++)
            text += "x\n";
        return text + "x";
    }

    // The margin width expected for a number as wide as sample, in pixels. The widget measures it
    // in its own line number style, so the tests hold for whatever font is installed.
    long marginFor(const char* sample)
    {
        return edit->SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_LINENUMBER, sample) + 4;
    }

    // The last brace highlight the editor asked for.
    std::pair<intptr_t, intptr_t> lastHighlight() const
    {
        // Searches from the newest message back. The result {-2, -2} means no highlight was ever
        // requested, which differs from {-1, -1}, the request that clears it.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->msg == Sci::SCI_BRACEHIGHLIGHT)
                return {it->wParam, it->lParam};
        return {-2, -2};
    }

    // Owns the editor through Qt parenting, so the raw pointers below need no delete.
    QWidget window;
    TfrmTextEditor* editor = nullptr;
    TScEdit* edit = nullptr;
    std::vector<Sent> sent;
    int changes = 0;
};

TEST_F(TextEditorTest, EachSyntaxSelectsItsLexer)
{
    // Pairs of the editor's syntax number and Scintilla's lexer id: C-like 3, JSON 120, Lua 15.
    const std::vector<std::pair<int, long>> cases = {{0, 3}, {1, 120}, {2, 15}};
    for (const auto& [syntax, lexer] : cases) {
        editor->SetSyntax(syntax);
        EXPECT_EQ(send(Sci::SCI_GETLEXER), lexer) << "syntax " << syntax;
    }
}

TEST_F(TextEditorTest, StyleColoursComeOutAsGivenInRgb)
{
    struct Case
    {
        int syntax, style, r, g, b;
    };
    const Case cases[] = {
        {2, 5, 0, 0, 255},    // Lua keyword blue
        {2, 4, 255, 128, 0},  // Lua number orange
        {2, 13, 0, 128, 207}, // Lua keyword set 1
        {1, 13, 255, 0, 0},   // JSON error red
        {1, 4, 128, 0, 0},    // JSON property name
        {0, 16, 128, 0, 128}, // C-like second keyword set purple
        {0, 6, 163, 21, 21},  // C-like string
    };
    for (const Case& c : cases) {
        editor->SetSyntax(c.syntax);
        // Scintilla reads colours as 0xBBGGRR.
        const long want = c.r | (c.g << 8) | (c.b << 16);
        // For Lua style 13, (0, 128, 207) becomes 0xCF8000: blue in the top byte, red in the
        // lowest. Swapped channels would show up here.
        EXPECT_EQ(send(Sci::SCI_STYLEGETFORE, c.style), want)
            << "syntax " << c.syntax << " style " << c.style;
    }
    editor->SetSyntax(1);
    EXPECT_EQ(send(Sci::SCI_STYLEGETUNDERLINE, 9), 1); // JSON URIs
    // In Scintilla's byte order 0x0000FF is pure red, not blue.
    EXPECT_EQ(send(Sci::SCI_STYLEGETBACK, Sci::STYLE_BRACEBAD), 0x0000FF);
    EXPECT_EQ(send(Sci::SCI_GETCARETLINEVISIBLE), 1);
    editor->SetSyntax(0);
    EXPECT_EQ(send(Sci::SCI_STYLEGETBOLD, 16), 1);
}

TEST_F(TextEditorTest, SharedSetUpOfEverySyntax)
{
    // One editor goes through all three syntaxes, so this also shows that switching does not lose
    // the common settings.
    for (int syntax : {0, 1, 2}) {
        editor->SetSyntax(syntax);
        // Each row holds a label, the query message, its wParam (a margin or marker number where
        // one is needed) and the expected answer. The event mask row matters to onChange: only
        // inserted and deleted text is reported, so styling stays silent.
        const std::vector<std::tuple<const char*, unsigned, uintptr_t, long>> cases = {
            {"tab width", Sci::SCI_GETTABWIDTH, 0, 4},
            {"event mask", Sci::SCI_GETMODEVENTMASK, 0,
             Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT},
            {"caret width", Sci::SCI_GETCARETWIDTH, 0, 2},
            {"fold margin width", Sci::SCI_GETMARGINWIDTHN, 1, 20},
            {"fold margin type", Sci::SCI_GETMARGINTYPEN, 1, Sci::SC_MARGIN_SYMBOL},
            {"fold margin mask", Sci::SCI_GETMARGINMASKN, 1,
             static_cast<int>(Sci::SC_MASK_FOLDERS)},
            {"fold margin clicks", Sci::SCI_GETMARGINSENSITIVEN, 1, 1},
            {"number margin", Sci::SCI_GETMARGINTYPEN, 0, Sci::SC_MARGIN_NUMBER},
            {"code page", Sci::SCI_GETCODEPAGE, 0, Sci::SC_CP_UTF8},
            {"folded marker", Sci::SCI_MARKERSYMBOLDEFINED, Sci::SC_MARKNUM_FOLDER,
             Sci::SC_MARK_PLUS},
            {"open marker", Sci::SCI_MARKERSYMBOLDEFINED, Sci::SC_MARKNUM_FOLDEROPEN,
             Sci::SC_MARK_MINUS},
            {"tail marker", Sci::SCI_MARKERSYMBOLDEFINED, Sci::SC_MARKNUM_FOLDERTAIL,
             Sci::SC_MARK_EMPTY},
        };
        for (const auto& [what, msg, w, want] : cases)
            EXPECT_EQ(send(msg, w), want) << what << ", syntax " << syntax;
        // The document is empty and has one line, yet the margin has room for two digits: that is
        // its minimum.
        EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 0), marginFor("00")) << "syntax " << syntax;
    }
    // SCI_GETPROPERTY writes the value and a terminating zero into the caller's buffer, so the
    // array must be longer than the longest value expected.
    char value[8] = {};
    edit->SendScintilla(Sci::SCI_GETPROPERTY, "fold", value);
    EXPECT_STREQ(value, "1");
    edit->SendScintilla(Sci::SCI_GETPROPERTY, "fold.compact", value);
    EXPECT_STREQ(value, "0");
}

TEST_F(TextEditorTest, FontReachesEveryStyleBecauseItComesBeforeTheLexer)
{
    // Machines without Courier New are expected to fall back to the system's fixed-width font.
    const QString want = QFontDatabase::hasFamily("Courier New")
                             ? QString("Courier New")
                             : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    editor->SetSyntax(2);
    // STYLE_DEFAULT alone would prove little: the other styles hold their own copy of the font, so
    // a font set after that copy was made would be missing from 0, 5 and 13.
    for (int style : {static_cast<int>(Sci::STYLE_DEFAULT), 0, 5, 13}) {
        char family[128] = {};
        edit->SendScintilla(Sci::SCI_STYLEGETFONT, static_cast<unsigned long>(style),
                            static_cast<void*>(family));
        EXPECT_EQ(QString(family), want) << "style " << style;
        EXPECT_EQ(send(Sci::SCI_STYLEGETSIZE, style), 10) << "style " << style;
    }
}

TEST_F(TextEditorTest, NumberMarginGrowsAndShrinksWithTheLineCount)
{
    editor->SetText(lines(9));
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 0), marginFor("00"));
    editor->SetText(lines(99));
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 0), marginFor("00"));
    // Typing the hundredth line widens it.
    send(Sci::SCI_DOCUMENTEND);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(send(Sci::SCI_GETLINECOUNT), 100);
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 0), marginFor("000"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_EQ(send(Sci::SCI_GETLINECOUNT), 99);
    EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 0), marginFor("00"));

    // The sample has one zero per digit of the line count, but at least two and at most six:
    // 1000000 has seven digits and still gets "000000". The last two rows come after the widest,
    // so shrinking by several digits is covered too.
    const std::vector<std::pair<int, const char*>> cases = {{1000, "0000"},     {10000, "00000"},
                                                            {100000, "000000"}, {1000000, "000000"},
                                                            {999, "000"},       {1, "00"}};
    for (const auto& [n, sample] : cases) {
        editor->SetText(lines(n));
        EXPECT_EQ(send(Sci::SCI_GETMARGINWIDTHN, 0), marginFor(sample)) << n << " lines";
    }
}

TEST_F(TextEditorTest, BracesBeforeTheCaretAreHighlighted)
{
    QTest::keyClicks(edit, "(");
    QTest::keyClicks(edit, ")");
    // Lets pending repaints and other queued work run before the recorded messages are read; the
    // highlight may be requested only then.
    QCoreApplication::processEvents();
    // The text is "()" with the caret at 2. The character before it is the bracket at 1, whose
    // partner is at 0, so the pair is {1, 0}.
    EXPECT_EQ(lastHighlight(), (std::pair<intptr_t, intptr_t>{1, 0}));
    QTest::keyClick(edit, Qt::Key_Left);
    QCoreApplication::processEvents();
    // With the caret at 1 the bracket before it is the one at 0, so the same pair comes in the
    // other order.
    EXPECT_EQ(lastHighlight(), (std::pair<intptr_t, intptr_t>{0, 1}));
    QTest::keyClick(edit, Qt::Key_Home);
    QCoreApplication::processEvents();
    // At position 0 nothing precedes the caret, and the highlight is cleared.
    EXPECT_EQ(lastHighlight(), (std::pair<intptr_t, intptr_t>{-1, -1}));
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "x");
    QCoreApplication::processEvents();
    // In "()x" the caret follows the x; a bracket one place further back does not count.
    EXPECT_EQ(lastHighlight(), (std::pair<intptr_t, intptr_t>{-1, -1}));
}

TEST_F(TextEditorTest, LoadedTextCannotBeUndone)
{
    // Gives the undo history something to hold, so that a load which kept it would let undo bring
    // back older text.
    QTest::keyClicks(edit, "typed");
    editor->SetText("loaded");
    send(Sci::SCI_UNDO);
    EXPECT_EQ(editor->GetText(), "loaded");
    EXPECT_EQ(send(Sci::SCI_CANUNDO), 0);
}

TEST_F(TextEditorTest, OneChangePerInsertionOrDeletionAndNoneForStyling)
{
    editor->SetText("abc");
    const int afterLoad = changes;
    EXPECT_EQ(afterLoad, 1); // inserted into an empty document
    // Gives three characters style 5 without touching the text, which must not count as a change.
    edit->SendScintilla(Sci::SCI_STARTSTYLING, 0ul, 0l);
    edit->SendScintilla(Sci::SCI_SETSTYLING, 3ul, 5l);
    EXPECT_EQ(changes, afterLoad);
    edit->SendScintilla(Sci::SCI_INSERTTEXT, 3ul, "d");
    EXPECT_EQ(changes, afterLoad + 1);
    edit->SendScintilla(Sci::SCI_DELETERANGE, 0ul, 2l);
    EXPECT_EQ(changes, afterLoad + 2);
    editor->SetText("new"); // deletes the old text, inserts the new
    // Counted from afterLoad: one insertion, one deletion, then two for replacing the remaining
    // "cd".
    EXPECT_EQ(changes, afterLoad + 4);
}

TEST_F(TextEditorTest, OnlyTheFoldMarginFoldsOnAClick)
{
    editor->SetText("function f()\n  x = 1\n  y = 2\nend\n");
    // Styles the whole document now; fold levels come from the lexer and might otherwise not exist
    // until the lines are painted.
    send(Sci::SCI_COLOURISE, 0, -1);
    ASSERT_NE(send(Sci::SCI_GETFOLDLEVEL, 0) & Sci::SC_FOLDLEVELHEADERFLAG, 0);
    const int y = static_cast<int>(send(Sci::SCI_POINTYFROMPOSITION, 0, 0) +
                                   send(Sci::SCI_TEXTHEIGHT, 0) / 2);
    // The fold margin starts where the number margin ends and is 20 pixels wide, so numberMargin +
    // 10 hits its middle and numberMargin / 2 stays within the numbers.
    const int numberMargin = static_cast<int>(send(Sci::SCI_GETMARGINWIDTHN, 0));

    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(numberMargin / 2, y));
    EXPECT_EQ(send(Sci::SCI_GETFOLDEXPANDED, 0), 1);
    EXPECT_EQ(send(Sci::SCI_GETLINEVISIBLE, 1), 1);

    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(numberMargin + 10, y));
    EXPECT_EQ(send(Sci::SCI_GETFOLDEXPANDED, 0), 0);
    EXPECT_EQ(send(Sci::SCI_GETLINEVISIBLE, 1), 0);

    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(numberMargin + 10, y));
    EXPECT_EQ(send(Sci::SCI_GETFOLDEXPANDED, 0), 1);
    EXPECT_EQ(send(Sci::SCI_GETLINEVISIBLE, 1), 1);
}

TEST_F(TextEditorTest, TextComesBackByteForByte)
{
    // Covers empty text, UTF-8 sequences of two to four bytes, mixed line ends, bytes that are not
    // valid UTF-8, and a line longer than 65535 bytes. Any conversion through a Unicode string or
    // any line end clean-up would alter one of these.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\nsecond\r\n",
        "bare\rcarriage\nreturns\r\n",
        "not UTF-8: \xFF\xFE\xE9",
        std::string(70000, 'a') + "\n",
    };
    for (const std::string& text : texts) {
        editor->SetText(text);
        EXPECT_EQ(editor->GetText(), text);
    }
}

// Inside a dialog with a default button, Enter and Tab still belong to the
// editor: Enter breaks the line instead of pressing the button, Tab is typed
// instead of moving the focus.
TEST(TextEditorKeys, EnterAndTabStayInTheEditorInsideADialog)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* editor = new TfrmTextEditor(&dialog);
    layout->addWidget(editor);
    auto* button = new QPushButton("Apply", &dialog);
    // QDialog clicks its default button when the focused widget leaves Enter unhandled, which is
    // what pressed would reveal.
    button->setDefault(true);
    layout->addWidget(button);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { pressed++; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    editor->Edit()->setFocus();

    QTest::keyClicks(editor->Edit(), "a");
    QTest::keyClick(editor->Edit(), Qt::Key_Return);
    QTest::keyClick(editor->Edit(), Qt::Key_Tab);
    QTest::keyClicks(editor->Edit(), "b");
    QTest::keyClick(editor->Edit(), Qt::Key_Up);
    QTest::keyClicks(editor->Edit(), "c");

    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(editor->Edit()->hasFocus());
    // Return and Tab give "a\n\tb" with the caret after b. Up moves to the shorter first line and
    // stops at its end, so c lands after a; had Up or Tab moved the focus, the text would differ.
    EXPECT_EQ(editor->GetText(), "ac\n\tb");
}

} // namespace
