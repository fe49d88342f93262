#pragma once

#include <QDialog>

// The programmable button editor; for now an empty modal window.
class TfrmButtonEdit : public QDialog
{
public:
    explicit TfrmButtonEdit(QWidget* parent = nullptr);
};

extern TfrmButtonEdit* frmButtonEdit;
