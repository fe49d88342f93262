#pragma once

#include <QWidget>

// The contact note pop-up. For now it shows nothing: it keeps the place
// and size the settings give it, so they are written back unchanged, and
// never holds an edited note.
class TfrmContactPopup : public QWidget
{
public:
    explicit TfrmContactPopup(QWidget* parent = nullptr);

    bool IsNoteChanged() const { return false; }
    void ClearData() {}
};

extern TfrmContactPopup* frmContactPopup;
