// The embedded source editor with a script of 20000 lines: loading it with
// SetText and reading it back with GetText (the script window does both
// around every open, save and run), and one keystroke, which runs the change
// notification and the line-number margin rule. The keystroke is measured
// at the end and at the start of the document, and at the end in QScintilla's
// widget alone (no lexer, no notifications of ours), which tells our share
// of the cost from the library's. Real widgets on Qt's offscreen platform,
// Lua syntax as in the script window.

#include "editor/FormTextEditor.h"
#include "editor/ScEdit.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr int kLines = 20000;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_editor";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

std::string script(int lines)
{
    std::string text;
    for (int i = 0; i < lines; i++)
        text += "local v" + std::to_string(i) + " = GetVariable(\"name\") -- line " +
                std::to_string(i) + "\r\n";
    return text;
}

void BM_SetTextGetText20000Lines(benchmark::State& state)
{
    ensureApp();
    TfrmTextEditor editor;
    editor.SetSyntax(2);
    editor.resize(493, 318);
    editor.show();
    const std::string text = script(kLines);
    size_t bytes = 0;
    for (auto _ : state) {
        editor.SetText(text);
        const std::string back = editor.GetText();
        bytes += back.size();
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SetTextGetText20000Lines)->Unit(benchmark::kMillisecond);

// One key typed into `edit` at `position`; the Backspace that keeps the
// document's size and the paint Qt does afterwards are not timed.
void typeKeys(benchmark::State& state, QsciScintilla* edit, bool atEnd)
{
    edit->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        edit->SendScintilla(atEnd ? QsciScintillaBase::SCI_DOCUMENTEND
                                  : QsciScintillaBase::SCI_DOCUMENTSTART);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QTest::keyClick(edit, Qt::Key_A);
        state.PauseTiming();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_Keystroke20000Lines(benchmark::State& state)
{
    const bool atEnd = state.range(0) != 0;
    ensureApp();
    TfrmTextEditor editor;
    editor.SetSyntax(2);
    editor.resize(493, 318);
    editor.show();
    editor.SetText(script(kLines));
    int changes = 0;
    editor.onChange = [&] { changes++; };
    typeKeys(state, editor.Edit(), atEnd);
    state.counters["changes"] = changes;
}
BENCHMARK(BM_Keystroke20000Lines)->ArgName("atEnd")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeQsciScintillaAlone20000Lines(benchmark::State& state)
{
    ensureApp();
    QsciScintilla edit;
    edit.resize(493, 318);
    edit.show();
    const std::string text = script(kLines);
    edit.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0ul, text.c_str());
    typeKeys(state, &edit, true);
}
BENCHMARK(BM_KeystrokeQsciScintillaAlone20000Lines)->Unit(benchmark::kMicrosecond);

} // namespace
