// The button windows as the main window uses them: building and laying out
// the thirteen panels (188 two-line BLF buttons, four bitmaps each) and one
// speed-dial column; one lamp change until its repaint, with the number of
// buttons painted for it (only the changed one should be); a burst of 188
// lamp changes as after a PBX restart, routed through all thirteen panels
// as the main window routes them; and the heap taken by the 188 buttons.
// Real widgets on Qt's offscreen platform.

#include "buttons/ProgrammableButtons.h"
#include "buttons/ui/FormButtonContainer.h"
#include "buttons/ui/ProgrammableButton.h"
#include "config/Paths.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Creates the one QApplication on first use and keeps it until the process ends. QApplication
// holds argc by reference and argv by pointer, so both are static too, and the platform variable
// has to be set before the constructor reads it.
void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_buttons";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// A profile with the four lamp bitmaps and a collection of BLF buttons.
struct Setup
{
    Setup()
    {
        ensureApp();
        // The process id keeps two runs at the same time from sharing, and then deleting, one
        // directory.
        dir = QDir::tempPath().toStdString() + "/bench_buttons_" + std::to_string(getpid());
        QDir().mkpath(QString::fromStdString(dir + "/img"));
        // Paired with names by index, so the order of both arrays must stay the same: idle is
        // gray, confirmed is red.
        const Qt::GlobalColor colours[] = {Qt::gray, Qt::green, Qt::yellow, Qt::red};
        const char* names[] = {"idle.bmp", "terminated.bmp", "early.bmp", "confirmed.bmp"};
        for (int i = 0; i < 4; i++) {
            QImage img(16, 16, QImage::Format_RGB888);
            img.fill(colours[i]);
            img.save(QString::fromStdString(dir + "/img/" + names[i]), "BMP");
        }
        Paths::SetProfileDir(dir);
        for (int id = 0; id < ProgrammableButtons::kButtonCount; id++) {
            ButtonConf& c = buttons.btnConf[id];
            c.type = Button::BLF;
            // The number follows the id: button 20 gets 220 and the caption "Extension 220".
            c.number = std::to_string(200 + id);
            c.caption = "Extension " + c.number;
            c.caption2 = "second line";
            c.captionLines = 2;
        }
    }
    ~Setup() { QDir(QString::fromStdString(dir)).removeRecursively(); }

    std::string dir;
    ProgrammableButtons buttons;
};

// Shared by all benchmarks, so the bitmaps are written once, outside any timed loop; the
// destructor removes them at exit.
Setup& setup()
{
    static Setup s;
    return s;
}

// The thirteen panels in one window, as the main window holds them.
struct Panels
{
    explicit Panels(ProgrammableButtons& buttons)
    {
        window = std::make_unique<QWidget>();
        window->resize(13 * 105, 600);
        auto click = [](int, TProgrammableButton*) {};
        // Eight buttons here and 12 x 15 below give the 188. The window owns the panels as their
        // Qt parent, so the raw pointers in the vector are dead once the window is reset.
        panels.push_back(
            new TfrmButtonContainer(window.get(), buttons, 105, 300, 100, 0, 8, click));
        for (int k = 1; k <= 12; k++) {
            auto* p =
                new TfrmButtonContainer(window.get(), buttons, 105, 0, 100, 15 * k, 15, click);
            p->move(105 * k, 0);
            panels.push_back(p);
        }
        // Showing the window and draining the event queue makes layout and first paint part of the
        // construction, and so of the time measured for it.
        window->show();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    std::vector<TfrmButtonContainer*> panels;
};

void BM_BuildThirteenPanels(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        Panels p(s.buttons);
        benchmark::DoNotOptimize(p.panels.data());
        // Tearing down is kept out of the time, including the events that the deletion leaves in
        // the queue.
        state.PauseTiming();
        p.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["buttons"] = 188;
}
BENCHMARK(BM_BuildThirteenPanels)->Unit(benchmark::kMillisecond);

void BM_BuildSpeedDialColumn(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        // Without a parent the column is a top-level widget, so here the unique_ptr is the owner.
        auto column = std::make_unique<TfrmButtonContainer>(nullptr, s.buttons, 105, 0, 100, 15, 15,
                                                            [](int, TProgrammableButton*) {});
        column->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        column.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildSpeedDialColumn)->Unit(benchmark::kMillisecond);

// Counts paint events per button (its own or its parts').
class PaintCounter : public QObject
{
  public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            // A paint event may go to a child of a button, so this climbs the parents until it
            // meets the button. Widgets outside any button end at null and are not counted; the
            // set counts a button once however many of its parts paint.
            QObject* b = o;
            while (b && !dynamic_cast<TProgrammableButton*>(b))
                b = b->parent();
            if (b)
                painted.insert(b);
        }
        // False passes the event on, so the widget still paints.
        return false;
    }
    std::set<QObject*> painted;
};

// Qt sends paint events to each widget separately, hence a filter on the button and on its direct
// children. Panels has already shown the window and processed its events, so that first paint is
// not counted.
void watch(Panels& p, PaintCounter& counter)
{
    for (TfrmButtonContainer* panel : p.panels)
        for (TProgrammableButton* b : panel->Buttons()) {
            b->installEventFilter(&counter);
            for (QObject* child : b->children())
                child->installEventFilter(&counter);
        }
}

void BM_LampChangeToRepaint(benchmark::State& state)
{
    Setup& s = setup();
    Panels p(s.buttons);
    PaintCounter counter;
    watch(p, counter);
    bool on = false;
    double repainted = 0;
    int64_t n = 0;
    for (auto _ : state) {
        // Flipping the state makes every iteration a real change; a repeated state might need no
        // repaint.
        on = !on;
        counter.painted.clear();
        for (TfrmButtonContainer* panel : p.panels)
            panel->UpdateDlgInfoState(20, on ? DIALOG_INFO_CONFIRMED : DIALOG_INFO_UNKNOWN, true,
                                      DIALOG_INFO_DIR_UNKNOWN, "", "");
        // The repaint runs here, inside the timed part, so the count below belongs to this change
        // alone.
        QCoreApplication::processEvents();
        repainted += double(counter.painted.size());
        n++;
    }
    state.counters["buttons_repainted"] = n ? repainted / double(n) : 0;
}
BENCHMARK(BM_LampChangeToRepaint)->Unit(benchmark::kMicrosecond);

void BM_BurstOf188Changes(benchmark::State& state)
{
    Setup& s = setup();
    Panels p(s.buttons);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        for (int id = 0; id < ProgrammableButtons::kButtonCount; id++)
            for (TfrmButtonContainer* panel : p.panels)
                panel->UpdateDlgInfoState(id, on ? DIALOG_INFO_EARLY : DIALOG_INFO_TERMINATED, true,
                                          DIALOG_INFO_DIR_INITIATOR, "sip:201@pbx", "Caller");
        // Events are processed once after the whole burst, so Qt can merge repaint requests for
        // the same widget.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BurstOf188Changes)->Unit(benchmark::kMillisecond);

void BM_MemoryOf188Buttons(benchmark::State& state)
{
    Setup& s = setup();
    double perButton = 0;
    for (auto _ : state) {
        // Bytes that malloc has handed out and not got back. Setup has run by now, so the
        // application and the profile are not in the difference, but the window and the panels
        // are, shared out over the buttons.
        const size_t before = mallinfo2().uordblks;
        auto p = std::make_unique<Panels>(s.buttons);
        const size_t after = mallinfo2().uordblks;
        perButton = double(after - before) / 188.0;
        state.PauseTiming();
        p.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // The value of the last iteration, not a mean. At 2048 bytes per button the total below would
    // be 2048 * 188 / 1024 = 376 KiB.
    state.counters["heap_bytes_per_button"] = perButton;
    state.counters["heap_kib_total"] = perButton * 188 / 1024;
}
BENCHMARK(BM_MemoryOf188Buttons)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
