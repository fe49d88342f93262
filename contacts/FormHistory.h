#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "platform/AnsiString.h"

class History;

// The call history page. For now it lists nothing: it keeps the column
// widths and options it is given and hands the widths back, so the
// settings are written back as they were read.
class TfrmHistory : public QWidget
{
public:
    using HttpQueryClosure = std::function<void(const AnsiString& uri)>;
    using AddEditContactClosure = std::function<void(const AnsiString& uri)>;
    using CallClosure = std::function<void(const AnsiString& uri)>;

    TfrmHistory(QWidget* parent, HttpQueryClosure onHttpQuery, AddEditContactClosure onAddEditContact,
                CallClosure onCall, History& history);

    void ScaleColumnWidths(int percent) { scalingPct_ = percent; }
    std::vector<int> GetColumnWidths() const { return columnWidths_; }
    void SetColumnWidths(const std::vector<int>& widths) { columnWidths_ = widths; }

    void SetActive(bool active) { active_ = active; }
    bool Active() const { return active_; }
    void SetUsePaiForDisplay(bool on) { usePaiForDisplay_ = on; }
    void SetUsePaiForDial(bool on) { usePaiForDial_ = on; }
    void SetShowHint(bool on) { showHint_ = on; }
    void SetFormatCallDurationAsHourMinSec(bool on) { hourMinSec_ = on; }
    bool showCodecNameInHint = true;

private:
    HttpQueryClosure onHttpQuery_;
    AddEditContactClosure onAddEditContact_;
    CallClosure onCall_;
    int scalingPct_ = 100;
    std::vector<int> columnWidths_;
    bool active_ = false;
    bool usePaiForDisplay_ = true;
    bool usePaiForDial_ = true;
    bool showHint_ = true;
    bool hourMinSec_ = true;
};
