/*
 * Sets up a Scintilla control by messages: fonts, lexer, keyword lists, colours, folding and
 * margins. SetLexer runs the set-up of one syntax and then the common part, whose number margin is
 * measured in the styles just made. Within a syntax, SCI_STYLECLEARALL copies the default style
 * over all others, so the font must be set before it and the colours after it. All messages pass
 * through Send or SendText, which show them to onSend first.
 */
#include "editor/ScEdit.h"

#include <QFontDatabase>

namespace {

// Scintilla splits these lists at white space, so each piece of a literal that another follows
// must end with a space, or two words would merge. Lists 0 to 3 colour styles 5, 13, 14 and 15 of
// the Lua lexer.
const char* const kLuaKeywords0 = "and break do else elseif end false for function if in local nil "
                                  "not or repeat return then true until while";
const char* const kLuaKeywords1 = "_VERSION assert collectgarbage dofile error gcinfo loadfile "
                                  "loadstring print tonumber tostring type unpack "
                                  "_ALERT _ERRORMESSAGE _INPUT _PROMPT _OUTPUT _STDERR _STDIN "
                                  "_STDOUT call dostring foreach foreachi getn "
                                  "globals newtype rawget rawset require sort tinsert tremove _G "
                                  "getfenv getmetatable ipairs loadlib next pairs "
                                  "pcall rawegal rawget rawset require setfenv setmetatable xpcall "
                                  "string table math coroutine io os debug";
const char* const kLuaKeywords2 =
    "abs acos asin atan atan2 ceil cos deg exp floor format frexp gsub ldexp log log10 max min mod "
    "rad random "
    "randomseed sin sqrt strbyte strchar strfind strlen strlower strrep strsub strupper tan "
    "string.byte "
    "string.char string.dump string.find string.len string.lower string.rep string.sub "
    "string.upper "
    "string.format string.gfind string.gsub table.concat table.foreach table.foreachi table.getn "
    "table.sort "
    "table.insert table.remove table.setn math.abs math.acos math.asin math.atan math.atan2 "
    "math.ceil math.cos "
    "math.deg math.exp math.floor math.frexp math.ldexp math.log math.log10 math.max math.min "
    "math.mod math.pi "
    "math.rad math.random math.randomseed math.sin math.sqrt math.tan";
const char* const kLuaKeywords3 = "openfile closefile readfrom writeto appendto remove rename "
                                  "flush seek tmpfile tmpname read write clock date "
                                  "difftime execute exit getenv setlocale time coroutine.create "
                                  "coroutine.resume coroutine.status "
                                  "coroutine.wrap coroutine.yield io.close io.flush io.input "
                                  "io.lines io.open io.output io.read io.tmpfile "
                                  "io.type io.write io.stdin io.stdout io.stderr os.clock os.date "
                                  "os.difftime os.execute os.exit os.getenv "
                                  "os.remove os.rename os.setlocale os.time os.tmpname";
// Word list 0 of both the C-like and the JSON syntax. In the C-like one, words such as "if" are
// not listed and so keep the look of plain identifiers.
const char* const kLiteralKeywords = "true false null";

// The family to ask Scintilla for: Qt would quietly substitute a
// proportional font for a family that is not installed, so a missing one
// becomes the system's fixed-pitch family.
std::string installedFamily(const std::string& name)
{
    // An empty name goes through unchanged and is not replaced by the fixed-pitch family.
    if (name.empty() || QFontDatabase::hasFamily(QString::fromStdString(name)))
        return name;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toStdString();
}

} // namespace

TScEdit::TScEdit(QWidget* parent) : QsciScintilla(parent)
{
    setObjectName("edit");
    // GetText hands back exactly the bytes SetText was given.
    Send(SCI_SETCODEPAGE, SC_CP_UTF8);
}

// Const because SendScintilla is const, although a message may well change the document; this lets
// const callers such as GetText use it.
long TScEdit::Send(unsigned msg, uintptr_t wParam, intptr_t lParam) const
{
    if (onSend)
        onSend(msg, wParam, lParam);
    return SendScintilla(msg, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

long TScEdit::SendText(unsigned msg, uintptr_t wParam, const char* text) const
{
    // The observer gets the text as a pointer that may be valid only during this call, so an
    // observer that keeps the text must copy the characters.
    if (onSend)
        onSend(msg, wParam, reinterpret_cast<intptr_t>(text));
    return SendScintilla(msg, wParam, text);
}

void TScEdit::SetFont(const std::string& name, int size)
{
    // The family name is a temporary that lives until this statement ends, which is enough because
    // Scintilla keeps its own copy.
    SendText(SCI_STYLESETFONT, STYLE_DEFAULT, installedFamily(name).c_str());
    Send(SCI_STYLESETSIZE, STYLE_DEFAULT, size);
}

void TScEdit::setFore(int style, int r, int g, int b)
{
    Send(SCI_STYLESETFORE, style, ScintillaColour(r, g, b));
}

void TScEdit::setBack(int style, int r, int g, int b)
{
    Send(SCI_STYLESETBACK, style, ScintillaColour(r, g, b));
}

// Call this after SCI_STYLECLEARALL, which would overwrite the two brace styles with the default
// style.
void TScEdit::setBraceStylesAndCaretLine()
{
    setBack(STYLE_BRACELIGHT, 119, 119, 119);
    setFore(STYLE_BRACELIGHT, 255, 255, 255);
    setBack(STYLE_BRACEBAD, 255, 0, 0);
    Send(SCI_SETCARETLINEVISIBLE, 1);
    // As 0xBBGGRR this pale yellow is 0xB0FFFF: 176 is 0xB0 and lands in the blue byte.
    Send(SCI_SETCARETLINEBACK, ScintillaColour(255, 255, 176));
}

void TScEdit::setupCpp()
{
    // Wipes the colours, bold and underline left by the syntax set before; placed after the
    // setFore calls it would wipe those too.
    Send(SCI_STYLECLEARALL);
    Send(SCI_SETLEXER, SCLEX_CPP);
    SendText(SCI_SETKEYWORDS, 0, kLiteralKeywords);
    // The numbers are the style numbers of SCLEX_CPP: 5 is a keyword, 6 and 7 are string and
    // character literals, 9 is the preprocessor and 1 to 3 are comments. The same number can mean
    // something else in another lexer.
    setFore(5, 0, 0, 255);
    setFore(16, 128, 0, 128);
    Send(SCI_STYLESETBOLD, 16, 1);
    setFore(6, 163, 21, 21);
    setFore(7, 163, 21, 21);
    setFore(9, 128, 128, 128);
    for (int comment : {1, 2, 3})
        setFore(comment, 0, 128, 0);
    setBraceStylesAndCaretLine();
}

void TScEdit::setupJson()
{
    Send(SCI_STYLECLEARALL);
    Send(SCI_SETLEXER, SCLEX_JSON);
    // Keyword lists go to the current lexer, so they are sent after SCI_SETLEXER. The JSON lexer
    // shows words of list 0 in style 11.
    SendText(SCI_SETKEYWORDS, 0, kLiteralKeywords);
    struct Fore
    {
        int style, r, g, b;
    };
    static const Fore fores[] = {
        {0, 0, 0, 0},     // default
        {1, 0, 0, 255},   // number
        {2, 128, 0, 255}, // string
        {3, 128, 0, 255}, // unterminated string
        {4, 128, 0, 0},   // property name
        {5, 0, 0, 255},   // escape sequence
        {6, 0, 255, 0},   // line comment
        {7, 0, 255, 0},   // block comment
        {8, 0, 0, 255},   // operator
        {9, 0, 0, 255},   // URI
        {10, 0, 0, 0},    // compact IRI
        {11, 0, 0, 255},  // keyword
        {12, 0, 0, 255},  // linked-data keyword
        {13, 255, 0, 0},  // error
    };
    for (const Fore& f : fores)
        setFore(f.style, f.r, f.g, f.b);
    // Style 9 is the preprocessor in the other two syntaxes; their SCI_STYLECLEARALL takes this
    // underline off again.
    Send(SCI_STYLESETUNDERLINE, 9, 1);
    setBraceStylesAndCaretLine();
}

void TScEdit::setupLua()
{
    Send(SCI_SETLEXER, SCLEX_LUA);
    // Scintilla has no style bits to set any more (SCI_SETSTYLEBITS does
    // nothing), so the style-bits request of older set-ups is left out.
    SendText(SCI_SETKEYWORDS, 0, kLuaKeywords0);
    SendText(SCI_SETKEYWORDS, 1, kLuaKeywords1);
    SendText(SCI_SETKEYWORDS, 2, kLuaKeywords2);
    SendText(SCI_SETKEYWORDS, 3, kLuaKeywords3);
    // It can follow the keyword lists, which are not part of any style, but must come before the
    // colours below.
    Send(SCI_STYLECLEARALL);
    struct Fore
    {
        int style, r, g, b;
    };
    static const Fore fores[] = {
        {0, 0, 0, 0},       // default
        {1, 0, 128, 0},     // comment
        {2, 0, 128, 0},     // line comment
        {3, 0, 128, 128},   // doc comment
        {8, 149, 0, 74},    // literal string
        {9, 128, 64, 0},    // preprocessor
        {5, 0, 0, 255},     // keyword
        {4, 255, 128, 0},   // number
        {6, 128, 128, 128}, // string
        {7, 128, 128, 128}, // character
        {10, 0, 0, 128},    // operator
        {13, 0, 128, 207},  // keyword set 1
        {14, 128, 0, 255},  // keyword set 2
        {15, 0, 0, 160},    // keyword set 3
    };
    for (const Fore& f : fores)
        setFore(f.style, f.r, f.g, f.b);
    Send(SCI_MARKERDEFINE, 0, SC_MARK_ARROW);
}

void TScEdit::setupCommon()
{
    // SCI_SETPROPERTY takes two strings, the key in wParam and the value in lParam, hence the
    // casts. The properties are sent after the lexer has been chosen, so they reach that lexer.
    SendText(SCI_SETPROPERTY, reinterpret_cast<uintptr_t>("fold"), "1");
    // With compact folding off, blank lines after a block stay visible when the block is folded.
    SendText(SCI_SETPROPERTY, reinterpret_cast<uintptr_t>("fold.compact"), "0");
    SendText(SCI_SETPROPERTY, reinterpret_cast<uintptr_t>("fold.comment"), "1");
    SendText(SCI_SETPROPERTY, reinterpret_cast<uintptr_t>("fold.preprocessor"), "1");

    Send(SCI_SETMARGINWIDTHN, 1, 0);
    Send(SCI_SETMARGINTYPEN, 1, SC_MARGIN_SYMBOL);
    // Only the folding markers may appear in this margin; other markers, such as marker 0 of the
    // Lua set-up, are masked out.
    Send(SCI_SETMARGINMASKN, 1, static_cast<intptr_t>(SC_MASK_FOLDERS));
    Send(SCI_SETMARGINWIDTHN, 1, 20);

    Send(SCI_MARKERDEFINE, SC_MARKNUM_FOLDER, SC_MARK_PLUS);
    Send(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEROPEN, SC_MARK_MINUS);
    // Scintilla also has markers for the inner lines and ends of a fold; drawn empty, they leave
    // just the plus and minus signs.
    for (int marker : {SC_MARKNUM_FOLDEREND, SC_MARKNUM_FOLDERMIDTAIL, SC_MARKNUM_FOLDEROPENMID,
                       SC_MARKNUM_FOLDERSUB, SC_MARKNUM_FOLDERTAIL})
        Send(SCI_MARKERDEFINE, marker, SC_MARK_EMPTY);

    Send(SCI_SETFOLDFLAGS, 16);
    Send(SCI_SETMARGINSENSITIVEN, 1, 1);
    Send(SCI_SETTABWIDTH, 4);
    // Style and fold changes are masked out, so the owner hears of real edits only and need not
    // tell them apart.
    Send(SCI_SETMODEVENTMASK, SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT);

    Send(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
    // Room for two digits and 4 pixels of padding, the same width
    // TfrmTextEditor::updateMarginWidth gives below 100 lines. It replaces any wider margin, which
    // is why SetSyntax resets marginScale afterwards.
    Send(SCI_SETMARGINWIDTHN, 0, SendText(SCI_TEXTWIDTH, STYLE_LINENUMBER, "00") + 4);
    Send(SCI_SETCARETWIDTH, 2);
}

void TScEdit::SetLexer(int syntax)
{
    switch (syntax) {
    case SyntaxLua:
        setupLua();
        break;
    case SyntaxCpp:
        setupCpp();
        break;
    case SyntaxJson:
        setupJson();
        break;
    // For an unknown value the previous lexer, keywords and colours stay in force, and only the
    // common set-up is applied again.
    default:
        break;
    }
    setupCommon();
}
