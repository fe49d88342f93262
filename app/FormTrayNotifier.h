#pragma once

#include <QWidget>

#include <functional>

// The incoming-call notifier. For now it never shows: it takes its place
// from the settings, so the place is written back unchanged.
class TfrmTrayNotifier : public QWidget
{
public:
    explicit TfrmTrayNotifier(QWidget* parent = nullptr);

    std::function<void()> OnHangup;
    std::function<void()> OnAnswer;
    void UpdateBackgroundImage() {}
    void ScaleBy(double /*factor*/) {}
};

extern TfrmTrayNotifier* frmTrayNotifier;
