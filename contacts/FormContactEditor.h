#pragma once

#include <QDialog>

// The contact editor; for now an empty modal window.
class TfrmContactEditor : public QDialog
{
public:
    explicit TfrmContactEditor(QWidget* parent = nullptr);
};

extern TfrmContactEditor* frmContactEditor;
