#pragma once

#include "platform/AnsiString.h"
#include "platform/qt/FormSlot.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QUrl;

// The About box: the title, version and build time of this program, where
// its executable and profile are (clickable, they open in the file manager)
// and the licences of the libraries it links.
class TfrmAbout : public QDialog
{
  public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    // How a folder or link is opened (the desktop's handler unless a test
    // replaces it).
    std::function<bool(const QUrl&)> openUrl;

    void lblExeLocationClick();
    void lblProfileDirLocationClick();
    void lblInfo2Click(QObject* sender);

    // "Mmm dd yyyy, hh:mm:ss" from the compiler's two texts.
    static AnsiString BuildTimestamp(const char* date, const char* time);
    // The licence texts, each under a heading framed by "=" lines.
    static AnsiString LicenceTexts();

    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblBuilt = nullptr;
    QLabel* lblBuildTimestamp = nullptr;
    QLabel* lblMemoryCheck = nullptr;
    QLabel* lblMemoryCheckValue = nullptr;
    QLabel* lblDebugBuild = nullptr;
    QLabel* lblDebugBuildValue = nullptr;
    QLabel* lblLocation = nullptr;
    QLabel* lblExeLocation = nullptr;
    QLabel* lblProfileDir = nullptr;
    QLabel* lblProfileDirLocation = nullptr;
    QLabel* lblInfo2 = nullptr;
    QLabel* lblInfo3 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* OKButton = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern FormSlot<TfrmAbout> frmAbout;
