#pragma once

#include <QDialog>

// The JSON settings patch window; for now an empty modal window.
class TfrmSettingsPatch : public QDialog
{
public:
    explicit TfrmSettingsPatch(QWidget* parent = nullptr);
};

extern TfrmSettingsPatch* frmSettingsPatch;
