#pragma once

#include <QDialog>

// The settings window; for now an empty modal window that changes nothing.
class TfrmSettings : public QDialog
{
public:
    explicit TfrmSettings(QWidget* parent = nullptr);
};

extern TfrmSettings* frmSettings;
