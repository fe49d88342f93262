#pragma once

#include <QDialog>

// The contacts CSV import wizard; for now an empty modal window.
class TfrmContactsCsvImport : public QDialog
{
public:
    explicit TfrmContactsCsvImport(QWidget* parent = nullptr);
};

extern TfrmContactsCsvImport* frmContactsCsvImport;
