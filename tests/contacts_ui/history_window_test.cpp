/*
 * Checks the call history window and the texts it shows. The fixture owns a History and a window
 * built on it; tests add entries, which notifies the window, then read cells back through the
 * table's model or trigger actions. The callbacks handed to the window record the numbers they
 * receive, so an action is judged by what it reported. An active window rebuilds its rows at once,
 * while an inactive one keeps the change pending until SetActive is called or the filter changes.
 * Hint texts are checked without a window, through HistoryDisplay.
 */
#include "contacts/History.h"
#include "contacts/ui/FormHistory.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The fixed moment, 7 March 2024 at 09:05:04, lets the expected captions be literals. The last
// argument is the call's length in seconds, where 0 stands for a call that was not answered or not
// completed.
History::Entry Call(const std::string& uri, const std::string& peer, bool incoming, int time)
{
    History::Entry e;
    e.timestamp = {2024, 3, 7, 9, 5, 4, 0};
    e.uri = uri;
    e.peerName = peer;
    e.incoming = incoming;
    e.time = time;
    return e;
}

class HistoryWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override { Make(); }

    void Make()
    {
        // Without this, make_unique would build the new window while an old one still existed and
        // watched the same history.
        form.reset();
        // The callbacks go in the order query, edit, call. They have the same signature, so
        // swapping two would still compile and fill the wrong vectors.
        form = std::make_unique<TfrmHistory>(
            nullptr, [this](const AnsiString& n) { queries.push_back(n); },
            [this](const AnsiString& n) { edits.push_back(n); },
            [this](const AnsiString& n) { calls.push_back(n); }, history);
        form->onMessage = [this](const AnsiString& n) { messages.push_back(n); };
        form->resize(300, 300);
        form->show();
        form->activateWindow();
        // Key presses and focus checks need an active window. A failure here leaves only Make, but
        // being fatal during SetUp it also keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Newest first, observers told (names as a contact lookup gave them).
    void Add(const History::Entry& e)
    {
        history.entries.push_front(e);
        emit history.notifier.changed();
    }

    QString Cell(int row, int column, int role = Qt::DisplayRole) const
    {
        QAbstractItemModel* m = form->lvHistory->model();
        return m->data(m->index(row, column), role).toString();
    }
    int RowCount() const { return form->lvHistory->model()->rowCount(); }
    void Select(int row) { form->lvHistory->selectRow(row); }

    // Declared before the window so that it is destroyed after it: the window watches this
    // history's notifier until it goes.
    History history;
    std::unique_ptr<TfrmHistory> form;
    std::vector<AnsiString> calls, edits, queries, messages;
};

TEST_F(HistoryWindowTest, ChangesWhileHiddenWaitForTheTabAndTypingRefiltersAtOnce)
{
    Add(Call("100", "Ann", true, 5));
    EXPECT_EQ(RowCount(), 0);
    EXPECT_TRUE(form->RefreshPending());
    // Inactive again (window hidden): the pending rebuild still happens.
    form->SetActive(false);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_FALSE(form->RefreshPending());

    // The window is inactive, so this entry too stays pending and the count remains 1 until the
    // key press below.
    Add(Call("200", "Bob", false, 0));
    EXPECT_EQ(RowCount(), 1);
    // The filter change rebuilds from the history itself: Ann drops out and Bob, pending until
    // now, appears.
    QTest::keyClicks(form->edFilter, "b");
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(Cell(0, 1), "Bob");

    // From here on the window is active, so the entry added below shows without a further call, in
    // front of the two older ones.
    form->SetActive(true);
    QTest::keyClick(form->edFilter, Qt::Key_Backspace);
    Add(Call("300", "Cy", true, 1));
    EXPECT_EQ(RowCount(), 3);
    EXPECT_EQ(Cell(0, 1), "Cy");
}

struct FilterCase
{
    const char* name;
    const char* filter;
    std::vector<QString> shown; // second column, in order
};

void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class HistoryFilterTest : public HistoryWindowTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(HistoryFilterTest, SearchesNumbersAndNamesOnly)
{
    History::Entry a = Call("sip:5123@host", "ABC Corp", true, 3);
    History::Entry b = Call("777", "", false, 3);
    b.contactName = "Big AbC";
    History::Entry c = Call("888", "Codec guy", false, 3);
    c.codecName = "ABC";
    History::Entry d = Call("999", "Émile", true, 0);
    d.paiUri = "sip:pai42@x";
    d.paiPeerName = "Asserted";
    // Each entry goes to the front, so adding in reverse leaves the rows in the order a, b, c, d.
    Add(d);
    Add(c);
    Add(b);
    Add(a);
    form->SetActive(true);
    // With this off, the last entry shows its peer name "Émile" even when its PAI address or PAI
    // name is what matched.
    form->SetUsePaiForDisplay(false);
    // Typed text reaches the filter as a change of the box.
    form->edFilter->setText(QString::fromUtf8(GetParam().filter));
    std::vector<QString> shown;
    for (int i = 0; i < RowCount(); i++)
        shown.push_back(Cell(i, 1));
    EXPECT_EQ(shown, GetParam().shown);
}

// Matching ignores the case of plain letters and accepts any position: "123" is found inside
// "sip:5123@host". The codec name "ABC" must not bring in the "Codec guy" row.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryFilterTest,
    ::testing::Values(FilterCase{"Empty", "", {"ABC Corp", "Big AbC", "Codec guy", "Émile"}},
                      FilterCase{"PeerAndContactNotCodec", "abc", {"ABC Corp", "Big AbC"}},
                      FilterCase{"InsideUri", "123", {"ABC Corp"}},
                      FilterCase{"PaiUri", "pai42", {"Émile"}},
                      FilterCase{"PaiPeerName", "asserted", {"Émile"}},
                      // Only a to z are upper-cased: é does not find É.
                      FilterCase{"AccentedLetter", "émile", {}},
                      FilterCase{"TimeNotSearched", "09:05", {}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(HistoryWindowTest, RowCaptionNameAndIcon)
{
    History::Entry pai = Call("100", "Peer", true, 0);
    pai.contactName = "Contact";
    pai.paiUri = "sip:900@pbx";
    pai.paiPeerName = "Pai Peer";
    Add(Call("200", "", false, 12));
    Add(pai);
    form->SetActive(true);
    EXPECT_EQ(Cell(0, 0), "07  09:05:04");
    // The PAI name comes first while its display is on; with it off, the contact name goes before
    // the peer name. An entry without names falls back to its number.
    EXPECT_EQ(Cell(0, 1), "Pai Peer");
    EXPECT_EQ(Cell(1, 1), "200");
    form->SetUsePaiForDisplay(false);
    EXPECT_EQ(Cell(0, 1), "Contact");

    // The icon is the picture of its kind (0 to 3).
    struct IconCase
    {
        bool incoming;
        int time;
        int icon;
    };
    // Direction picks the pair and a non-zero length the first of it: incoming calls give 0 or 1,
    // outgoing ones 2 or 3.
    for (IconCase c : {IconCase{true, 1, 0}, IconCase{true, 0, 1}, IconCase{false, 5, 2},
                       IconCase{false, 0, 3}}) {
        History::Entry e = Call("1", "", c.incoming, c.time);
        EXPECT_EQ(HistoryDisplay::Icon(e), c.icon);
    }
    QAbstractItemModel* m = form->lvHistory->model();
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::DecorationRole).isNull());
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Data e hora");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Nome/Número"));
}

struct HintCase
{
    const char* name;
    History::Entry entry;
    bool usePai;
    bool hourMinSec;
    bool codec;
    const char* hint;
};

void PrintTo(const HintCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the entry by value and returns the changed copy, so it can wrap Call inside a table of
// cases.
History::Entry WithPai(History::Entry e, const char* uri, const char* name)
{
    e.paiUri = uri;
    e.paiPeerName = name;
    return e;
}

History::Entry WithCodec(History::Entry e, const char* codec)
{
    e.codecName = codec;
    return e;
}

class HistoryHintTest : public ::testing::TestWithParam<HintCase>
{
};

TEST_P(HistoryHintTest, LineByLine)
{
    HistoryDisplay display;
    display.usePaiForDisplay = GetParam().usePai;
    display.formatCallDurationAsHourMinSec = GetParam().hourMinSec;
    display.showCodecNameInHint = GetParam().codec;
    EXPECT_EQ(display.Hint(GetParam().entry), GetParam().hint);
}

// With hourMinSec, 3725 seconds are 3600 + 2 * 60 + 5 and read 1:02:05; below an hour the hours
// are dropped, so 59 reads 0:59. Without it the plain count is shown with "s". usePai decides
// whether the PAI line stands before or after the peer's line.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryHintTest,
    ::testing::Values(
        HintCase{"Unanswered", Call("100", "Ann", true, 0), true, true, true,
                 "03.07  09:05:04     Incoming call (unanswered)\n\nAnn   100"},
        HintCase{"NotCompleted", Call("100", "", false, 0), true, true, true,
                 "03.07  09:05:04     Outgoing call (not completed)\n\n100"},
        HintCase{"HourMinSec", WithCodec(Call("100", "", false, 3725), "opus"), true, true, true,
                 "03.07  09:05:04     Outgoing call\n\n100\nCall time: 1:02:05\nCodec: opus"},
        HintCase{"Seconds", WithCodec(Call("100", "", false, 3725), "opus"), true, false, false,
                 "03.07  09:05:04     Outgoing call\n\n100\nCall time: 3725 s"},
        HintCase{"MinSec", Call("100", "", false, 59), true, true, true,
                 "03.07  09:05:04     Outgoing call\n\n100\nCall time: 0:59"},
        HintCase{
            "PaiFirst", WithPai(Call("100", "Ann", true, 0), "sip:9@x", "Boss"), true, true, true,
            "03.07  09:05:04     Incoming call (unanswered)\n\nPAI:   Boss   sip:9@x\nAnn   100"},
        HintCase{"PaiAfter", WithPai(Call("100", "Ann", true, 0), "sip:9@x", ""), false, true, true,
                 "03.07  09:05:04     Incoming call (unanswered)\n\nAnn   100\nPAI:   sip:9@x"},
        HintCase{"PaiSameUri", WithPai(Call("100", "Ann", true, 0), "100", "Boss"), true, true,
                 true, "03.07  09:05:04     Incoming call (unanswered)\n\nPAI:   Boss   100"},
        HintCase{"PaiSameUriOff", WithPai(Call("100", "Ann", true, 0), "100", "Boss"), false, true,
                 true, "03.07  09:05:04     Incoming call (unanswered)\n"}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

TEST_F(HistoryWindowTest, HintShowsNetworkTextAsPlainText)
{
    Add(Call("100", "<b>boss</b> & co", true, 0));
    form->SetActive(true);
    const QString tip = Cell(0, 0, Qt::ToolTipRole);
    // Qt renders a tool tip that looks like markup as rich text, so a name sent by the other side
    // must arrive escaped to be shown literally.
    EXPECT_TRUE(tip.contains("&lt;b&gt;boss&lt;/b&gt;")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<b>"));
    form->SetShowHint(false);
    EXPECT_TRUE(Cell(0, 0, Qt::ToolTipRole).isEmpty());
}

TEST_F(HistoryWindowTest, ActionsUseThePaiNumberOnlyWithTheDialSetting)
{
    History::Entry e = Call("100", "Ann", true, 3);
    e.paiUri = "sip:900@pbx";
    Add(e);
    form->SetActive(true);
    // Nothing selected: nothing happens.
    form->miCopyNumber->trigger();
    form->miHttpQuery->trigger();
    EXPECT_TRUE(queries.empty());

    for (bool usePai : {true, false}) {
        // Each round must start from empty records, as the checks below expect exactly one number
        // in each vector.
        calls.clear(), edits.clear(), queries.clear(), messages.clear();
        form->SetUsePaiForDial(usePai);
        // The display setting does not change the number used.
        form->SetUsePaiForDisplay(!usePai);
        Select(0);
        const AnsiString expected = usePai ? "sip:900@pbx" : "100";
        // visualRect is in viewport coordinates, which is why the mouse events below go to the
        // viewport and not to the list itself.
        const QRect cell = form->lvHistory->visualRect(form->lvHistory->model()->index(0, 1));
        // The view takes a double click on the row it saw pressed.
        QTest::mouseClick(form->lvHistory->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(form->lvHistory->viewport(), Qt::LeftButton, {}, cell.center());
        form->miCopyNumber->trigger();
        form->miAddEditPhonebook->trigger();
        form->miHttpQuery->trigger();
        form->miMessage->trigger();
        // The double click alone feeds calls; the plain click before it must not add a second
        // entry.
        EXPECT_EQ(calls, std::vector<AnsiString>{expected});
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
        EXPECT_EQ(edits, std::vector<AnsiString>{expected});
        EXPECT_EQ(queries, std::vector<AnsiString>{expected});
        EXPECT_EQ(messages, std::vector<AnsiString>{expected});
    }
}

TEST_F(HistoryWindowTest, EnterInTheFilterSelectsTheFirstRow)
{
    form->SetActive(true);
    QTest::keyClick(form->edFilter, Qt::Key_Return);
    // Enter on an empty list must cope with there being no first row.
    EXPECT_FALSE(form->lvHistory->selectionModel()->hasSelection());
    Add(Call("100", "", true, 3));
    Add(Call("200", "", true, 3));
    // Focus starts in the box, so the last check proves that Enter moved it to the list.
    form->edFilter->setFocus();
    QTest::keyClick(form->edFilter, Qt::Key_Return);
    ASSERT_TRUE(form->lvHistory->selectionModel()->hasSelection());
    EXPECT_EQ(form->lvHistory->selectionModel()->selectedRows().first().row(), 0);
    EXPECT_EQ(form->lvHistory->currentIndex().row(), 0);
    EXPECT_TRUE(form->lvHistory->hasFocus());
}

TEST_F(HistoryWindowTest, ColumnWidths)
{
    // The date column is 96 wide, or as wide as a date of any digits with
    // its icon needs in the list's font; the name column 132.
    for (int d = 0; d <= 9; d++) {
        History::Entry e = Call("100", "Ann", d % 2 == 0, d);
        // Gives 0, 11, 22 up to 99, so every digit fills both places of the day and time,
        // whichever is widest in the font. The values need not be real times. The cast avoids a
        // narrowing conversion, which braces do not allow.
        const auto n = static_cast<int16_t>(d * 11);
        e.timestamp = {2024, 3, n, n, n, n, 0};
        Add(e);
    }
    form->SetActive(true);
    const QAbstractItemView* list = form->lvHistory;
    const int date = form->GetColumnWidths()[0];
    EXPECT_GE(date, 96);
    EXPECT_GE(date, list->sizeHintForColumn(0));
    EXPECT_EQ(form->GetColumnWidths()[1], 132);
    // Fixed widths give the scaling a known start whatever the font: 96 * 1.5 = 144 and 132 * 1.5
    // = 198. The next scaling starts from these results, not from the original widths.
    form->SetColumnWidths({96, 132});
    form->ScaleColumnWidths(150);
    EXPECT_EQ(form->GetColumnWidths(), (std::vector<int>{144, 198}));
    form->ScaleColumnWidths(125);
    // Truncated: 144 * 1.25 = 180, 198 * 1.25 = 247.5.
    EXPECT_EQ(form->GetColumnWidths(), (std::vector<int>{180, 247}));
    // An empty list changes nothing, a short one sets just the leading columns, and surplus widths
    // are ignored.
    form->SetColumnWidths({});
    EXPECT_EQ(form->GetColumnWidths(), (std::vector<int>{180, 247}));
    form->SetColumnWidths({50});
    EXPECT_EQ(form->GetColumnWidths(), (std::vector<int>{50, 247}));
    form->SetColumnWidths({60, 70, 80});
    EXPECT_EQ(form->GetColumnWidths(), (std::vector<int>{60, 70}));
}

TEST_F(HistoryWindowTest, RowsAreCopiesAndAGoneWindowHearsNothing)
{
    Add(Call("100", "Ann", true, 3));
    form->SetActive(true);
    history.entries.clear(); // changed underneath, without a notice
    EXPECT_EQ(Cell(0, 1), "Ann");
    EXPECT_EQ(history.notifier.CountWatchers(), 1);
    // The window must stop watching when destroyed, or a later notice would call into freed
    // memory.
    form.reset();
    EXPECT_EQ(history.notifier.CountWatchers(), 0);
    history.Clear();
}

} // namespace
