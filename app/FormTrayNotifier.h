#pragma once

#include "platform/AnsiString.h"
#include "platform/qt/FormSlot.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

// The incoming-call notifier: a small parentless tool window (a light frame)
// that stays on top and survives the main window being hidden. It
// is shown without taking the focus, so keys typed into another program
// never reach its Answer or Hangup button.
class TfrmTrayNotifier : public QWidget
{
  public:
    explicit TfrmTrayNotifier(QWidget* parent = nullptr);

    std::function<void()> OnHangup;
    std::function<void()> OnAnswer;

    // The caller's name and number (plain text); Answer only for an
    // incoming call.
    void SetData(const AnsiString& description, const AnsiString& uri, bool incoming);
    void ShowNotifier();
    void HideNotifier();
    // Loads frmTrayNotifier.BackgroundImage from the image folder when it
    // names another picture than the one shown.
    void UpdateBackgroundImage();
    void ScaleBy(double factor);

    QLabel* imgBackground = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblUri = nullptr;
    QPushButton* btnAnswer = nullptr;
    QPushButton* btnHangup = nullptr;

  private:
    void place(QWidget* w, int x, int y, int width, int height);
    double scale_ = 1.0;
};

extern FormSlot<TfrmTrayNotifier> frmTrayNotifier;
