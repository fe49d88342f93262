// The phone-book and history windows on Qt's offscreen platform: the
// contact list over a book of 10000 entries (first fill, one keystroke's
// refilter and the heap its row copies take), importing a 10000-row CSV
// file with duplicate skipping into that book while the list follows it,
// and one keystroke's refilter of a full history of 1000 calls.
#include "PhoneBookData.h"
#include "contacts/History.h"
#include "contacts/ui/FormContacts.h"
#include "contacts/ui/FormContactsCsvImport.h"
#include "contacts/ui/FormHistory.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench_contacts_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// Message boxes answered at once, so the import's result box does not wait.
class AnsweringDialogs : public Dialogs
{
  public:
    AnsweringDialogs() { Dialogs::Install(this); }
    ~AnsweringDialogs() override { Dialogs::Install(nullptr); }
    bool SaveFile(const FileDialogRequest&, std::string&) override { return false; }
    bool OpenFile(const FileDialogRequest&, std::string&) override { return false; }
    bool ChooseColor(QWidget*, int32_t&) override { return false; }
    bool ChooseFolder(QWidget*, const std::string&, const std::string&, std::string&) override
    {
        return false;
    }
    bool ChooseFont(QWidget*, FontChoice&) override { return false; }
    Answer MessageBox(QWidget*, const std::string&, const std::string&, Buttons, Icon) override
    {
        return Answer::Ok;
    }
    int StyledMessageBox(QWidget*, const std::string&, const std::string&, unsigned) override
    {
        return kIdOk;
    }
    bool InputQuery(QWidget*, const std::string&, const std::string&, std::string&) override
    {
        return false;
    }
};

void BM_ContactListFirstFill(benchmark::State& state)
{
    ensureApp();
    Contacts contacts;
    bench_data::FillPhoneBook(contacts);
    for (auto _ : state) {
        TfrmContacts form(nullptr, {}, contacts);
        benchmark::DoNotOptimize(form.Rows().size());
    }
}
BENCHMARK(BM_ContactListFirstFill)->Unit(benchmark::kMillisecond);

// The filter grows by one character and shrinks back: each change is one
// keystroke's full refilter of the 10000 entries, and both texts match every
// entry, so every keystroke copies all rows (the worst case).
void BM_ContactListKeystroke(benchmark::State& state)
{
    ensureApp();
    Contacts contacts;
    bench_data::FillPhoneBook(contacts);
    TfrmContacts form(nullptr, {}, contacts);
    form.SetFilterUsingNote(state.range(0) != 0);
    bool longer = false;
    for (auto _ : state) {
        form.edFilter->setText(longer ? "co" : "c");
        longer = !longer;
        benchmark::DoNotOptimize(form.Rows().size());
    }
    state.SetLabel(state.range(0) ? "note searched too" : "note not searched");
}
BENCHMARK(BM_ContactListKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ContactListRowCopies(benchmark::State& state)
{
    ensureApp();
    Contacts contacts;
    bench_data::FillPhoneBook(contacts);
    TfrmContacts form(nullptr, {}, contacts);
    double perRow = 0;
    for (auto _ : state) {
        // The row vector keeps its capacity across rebuilds: what grows is
        // the texts the copies hold on the heap; the rows themselves sit in
        // the vector's buffer.
        form.edFilter->setText("no such contact");
        const size_t before = mallinfo2().uordblks;
        form.edFilter->clear();
        const size_t after = mallinfo2().uordblks;
        perRow = static_cast<double>(after - before) / static_cast<double>(form.Rows().size()) +
                 static_cast<double>(sizeof(TfrmContacts::FilteredEntry));
    }
    state.counters["bytes_per_row"] = perRow;
    state.counters["mib_10000_rows"] = perRow * bench_data::kContacts / (1024.0 * 1024.0);
}
BENCHMARK(BM_ContactListRowCopies)->Unit(benchmark::kMillisecond)->Iterations(3);

// Half of the file's numbers are in the book already and are skipped.
void BM_CsvImport10000Rows(benchmark::State& state)
{
    ensureApp();
    AnsweringDialogs dialogs;
    bench_data::BenchDir dir;
    const std::string csv = dir.file("import.csv");
    {
        std::ofstream out(csv, std::ios::binary);
        out << "Name,Company,Phone\n";
        for (int i = 5000; i < 15000; i++) {
            char n[16];
            std::snprintf(n, sizeof n, "%05d", i);
            out << "Imported " << n << ",\"Firm, " << i % 31 << "\",1" << n << "\n";
        }
    }
    Contacts book;
    bench_data::FillPhoneBook(book);
    TfrmContactsCsvImport wizard;
    for (auto _ : state) {
        state.PauseTiming();
        Contacts contacts;
        contacts.entries = book.entries;
        auto list = std::make_unique<TfrmContacts>(nullptr, TfrmContacts::CallClosure{}, contacts);
        state.ResumeTiming();
        wizard.Open(csv, &contacts);
        wizard.btnNext->click();
        wizard.btnNext->click();
        wizard.cbNumberColumn1->setCurrentIndex(3);
        wizard.cbCompanyColumn->setCurrentIndex(2);
        wizard.btnNext->click();
        if (wizard.result() != QDialog::Accepted || contacts.entries.size() != 15000)
            state.SkipWithError("import did not add the 5000 new rows");
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CsvImport10000Rows)->Unit(benchmark::kMillisecond);

void BM_HistoryKeystroke(benchmark::State& state)
{
    ensureApp();
    History history;
    for (size_t i = 0; i < History::kMaxEntries; i++) {
        History::Entry e;
        e.uri = "sip:" + std::to_string(1000 + i) + "@pbx.example.com";
        e.peerName = "Caller " + std::to_string(i);
        e.contactName = i % 3 ? "Contact " + std::to_string(i) : "";
        e.codecName = "opus";
        e.time = static_cast<int>(i % 7);
        history.entries.push_back(e);
    }
    TfrmHistory form(nullptr, {}, {}, {}, history);
    form.SetActive(true);
    emit history.notifier.changed();
    bool longer = false;
    for (auto _ : state) {
        form.edFilter->setText(longer ? "caller 12" : "caller 1");
        longer = !longer;
        benchmark::DoNotOptimize(form.Rows().size());
    }
}
BENCHMARK(BM_HistoryKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
