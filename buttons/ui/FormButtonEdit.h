#pragma once

#include "buttons/ButtonConf.h"
#include "platform/AnsiString.h"
#include "platform/qt/FormSlot.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;

// The modal editor of one programmable button. It works on the copy of the
// record its caller hands to SetCfg and reports Apply through `applied`;
// storing, writing the file and restarting are the caller's work. One
// instance serves the whole run, so the active page and the device lists
// carry over from one opening to the next.
class TfrmButtonEdit : public QDialog
{
  public:
    explicit TfrmButtonEdit(QWidget* owner = nullptr);
    ~TfrmButtonEdit() override;

    // Edits *cfg modally; the result is the dialog's. Read `applied` after.
    int SetCfg(ButtonConf* cfg);
    void LoadControls();
    void SetType(int type);

    bool applied = false;

    // Opens a script file in a script window (the script window sets it);
    // until then the open-script button only creates the file.
    std::function<void(const AnsiString& path)> openScriptWindow;

    // Handlers of the controls, callable directly.
    void cbTypeChange();
    void btnApplyClick();
    void btnCancelClick();
    void btnClearClick();
    void SelectImgClick(QObject* sender);
    void SelectColorClick();
    void cbBackgroundColorChange();
    void btnSelectWaveClick();
    void btnSelectScriptClick();
    void btnSelectedScriptOnButtonEditClick(QObject* sender);
    void cbSoundInputModChange();
    void cbSoundOutputModChange();
    void btnSelectWaveFileClick();

    QComboBox* cbType;
    QPlainTextEdit* memoHelp;
    QLineEdit* edDescription;
    QLabel* lblNumber;
    QLineEdit* edNumber;
    QComboBox* cbCaptionLines;
    QLineEdit* edDescription2;
    QTabWidget* pageControl;
    QWidget* tsVisual;
    QWidget* tsBehavior;
    QLineEdit* edHeight;
    QLineEdit* edMarginTop;
    QLineEdit* edMarginBottom;
    QComboBox* cbBackgroundColor;
    QPushButton* btnSelectBackgroundColor;
    QGroupBox* grboxBitmaps;
    QCheckBox* chbNoIcon;
    QLineEdit* edImgIdle;
    QLineEdit* edImgTerminated;
    QLineEdit* edImgEarly;
    QLineEdit* edImgConfirmed;
    QPushButton* btnSelectImgIdle;
    QPushButton* btnSelectImgTerminated;
    QPushButton* btnSelectImgEarly;
    QPushButton* btnSelectImgConfirmed;
    // Pages without tabs: exactly the group of the shown type, or none.
    QStackedWidget* pcBehavior;
    QWidget* tsBehaviorNone;
    QWidget* tsBehaviorBlf;
    QWidget* tsBehaviorPaging;
    QWidget* tsBehaviorScript;
    QWidget* tsBehaviorExecute;
    QWidget* tsBehaviorSwitchAudioSource;
    QWidget* tsBehaviorSwitchAudioPlayer;
    QCheckBox* chbBlfOverrideIdle;
    QCheckBox* chbBlfOverrideTerminated;
    QCheckBox* chbBlfOverrideEarly;
    QCheckBox* chbBlfOverrideConfirmed;
    QLineEdit* edBlfOverrideIdle;
    QLineEdit* edBlfOverrideTerminated;
    QLineEdit* edBlfOverrideEarly;
    QLineEdit* edBlfOverrideConfirmed;
    QComboBox* cbBlfActionDuringCall;
    QLineEdit* edBlfDtmfPrefixDuringCall;
    QLineEdit* edPagingTxWaveFile;
    QPushButton* btnSelectWave;
    QComboBox* cbPagingTxCodec;
    QComboBox* cbPagingTxPtime;
    QLineEdit* edScriptFile;
    QPushButton* btnSelectScript;
    QToolButton* btnSelectedScriptOnButtonEdit;
    QLineEdit* edArg1;
    QComboBox* cbSoundInputMod;
    QLabel* lblSoundInputDevice;
    QComboBox* cbSoundInputDev;
    QLineEdit* edSoundInputWave;
    QPushButton* btnSelectWaveFile;
    QComboBox* cbSoundOutputMod;
    QLabel* lblSoundOutputDev;
    QComboBox* cbSoundOutputDev;
    QPushButton* btnClear;
    QPushButton* btnApply;
    QPushButton* btnCancel;

    // The colour dialog's colour: what Apply stores while "<custom color>"
    // is selected.
    TColor colorDialogColor;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void buildVisualPage();
    void buildBehaviorPages();
    void connectControls();
    void showBehavior(QWidget* page);
    void warn(const char* text);
    void pickFileOfFolder(QLineEdit* edit, const AnsiString& folder, const char* filter,
                          const char* refused);

    ButtonConf* cfg = nullptr;
    ButtonConf empty_; // what the controls show before the first SetCfg
    bool refreshAudioDevices = false;
    // The source WAV picker's last file, proposed when the box is empty.
    AnsiString lastSourceWaveFile;
};

// The one editor, created by the main window's start-up (or on first use).
extern FormSlot<TfrmButtonEdit> frmButtonEdit;
