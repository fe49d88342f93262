#pragma once

#include <QWidget>

#include <functional>

#include "platform/AnsiString.h"

class Contacts;

// The contact list page; for now it lists nothing and keeps the two
// options the main window gives it.
class TfrmContacts : public QWidget
{
public:
    using CallClosure = std::function<void(const AnsiString& uri)>;

    TfrmContacts(QWidget* parent, CallClosure onCall, Contacts& contacts);

    void ScaleColumnWidths(int percent) { scalingPct_ = percent; }
    void SetFilterUsingNote(bool on) { filterUsingNote_ = on; }
    void SetStoreNoteInSeparateFile(bool on) { storeNoteInSeparateFile_ = on; }

private:
    CallClosure onCall_;
    int scalingPct_ = 100;
    bool filterUsingNote_ = false;
    bool storeNoteInSeparateFile_ = false;
};
