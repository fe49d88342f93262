#pragma once

#include <QDialog>

// The troubleshooting window; for now an empty modal window.
class TfrmTroubleshooting : public QDialog
{
public:
    explicit TfrmTroubleshooting(QWidget* parent = nullptr);
};

extern TfrmTroubleshooting* frmTroubleshooting;
