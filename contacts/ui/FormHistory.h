#pragma once

#include "contacts/History.h"
#include "contacts/ui/HistoryText.h"
#include "platform/AnsiString.h"

#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QTableView;
class HistoryModel;

// The call history page of the main window: the calls newest first, narrowed
// by a filter, with their details as hints and actions on the number. It
// follows the history, but while its tab is hidden a change only marks the
// rows stale; they are rebuilt once when the tab is shown again.
class TfrmHistory : public QWidget
{
  public:
    using HttpQueryClosure = std::function<void(const AnsiString& uri)>;
    using AddEditContactClosure = std::function<void(const AnsiString& uri)>;
    using CallClosure = std::function<void(const AnsiString& uri)>;
    using MessageClosure = std::function<void(const AnsiString& uri)>;

    struct FilteredEntry
    {
        int index = 0;        // position in History::entries at the rebuild
        History::Entry entry; // a copy: the history may change underneath
    };

    TfrmHistory(QWidget* parent, HttpQueryClosure onHttpQuery,
                AddEditContactClosure onAddEditContact, CallClosure onCall, History& history);
    ~TfrmHistory() override;

    // Opens the message window for a number (the main window's).
    MessageClosure onMessage;

    void SetActive(bool active);
    bool Active() const { return active_; }
    bool RefreshPending() const { return refreshPending_; }
    void ScaleColumnWidths(int percent);
    std::vector<int> GetColumnWidths() const;
    void SetColumnWidths(const std::vector<int>& widths);
    void SetUsePaiForDisplay(bool on);
    void SetUsePaiForDial(bool on) { display_.usePaiForDial = on; }
    void SetShowHint(bool on);
    void SetFormatCallDurationAsHourMinSec(bool on)
    {
        display_.formatCallDurationAsHourMinSec = on;
    }
    // Assigned directly by the main window; read when a hint is built.
    bool showCodecNameInHint = true;
    bool ShowHint() const { return showHint_; }

    const std::vector<FilteredEntry>& Rows() const { return filtered_; }
    // The display rules as they stand now.
    HistoryDisplay Display() const;

    // Controls, by their names.
    QTableView* lvHistory = nullptr;
    QLineEdit* edFilter = nullptr;
    QMenu* popupHistory = nullptr;
    QAction* miAddEditPhonebook = nullptr;
    QAction* miCopyNumber = nullptr;
    QAction* miHttpQuery = nullptr;
    QAction* miMessage = nullptr;

    void FilterHistory();

  private:
    void buildControls();
    // The history changed: rebuild the rows now, or once the tab is shown.
    void HistoryChanged();
    // The number of the selected row; false when no row is selected.
    bool SelectedNumber(AnsiString& number) const;
    void lvHistoryDblClick();
    void miCopyNumberClick();

    History& history_;
    HttpQueryClosure onHttpQuery_;
    AddEditContactClosure onAddEditContact_;
    CallClosure onCall_;
    HistoryDisplay display_;
    std::vector<FilteredEntry> filtered_;
    HistoryModel* model_ = nullptr;
    bool refreshPending_ = false;
    bool showHint_ = true;
    bool active_ = false;
};
