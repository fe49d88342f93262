#pragma once

#include <QDialog>

// The window that converts a CSV file into a contacts file; for now empty.
class TfrmContactCsvImport : public QDialog
{
public:
    explicit TfrmContactCsvImport(QWidget* parent = nullptr);
};

extern TfrmContactCsvImport* frmContactCsvImport;
