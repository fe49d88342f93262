#pragma once

#include "platform/AnsiString.h"
#include "platform/qt/FormSlot.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class TfrmTextEditor;

// Patches the settings with a JSON text typed or dropped into its editor:
// the text holds only the elements to change. One instance for the whole
// run, shown modally by the main window; the text stays between openings.
class TfrmSettingsPatch : public QDialog
{
  public:
    explicit TfrmSettingsPatch(QWidget* owner = nullptr);

    // The main window's settings update, set before each opening: takes the
    // JSON text, 0 on success.
    std::function<int(const AnsiString& json)> onUpdateSettings;

    void btnApplyClick();
    void FilesDropped(const std::vector<std::string>& paths);

    TfrmTextEditor* editor = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblInfo2 = nullptr;
    QPushButton* btnApply = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showBox(const char* text);
};

extern FormSlot<TfrmSettingsPatch> frmSettingsPatch;
