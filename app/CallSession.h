#pragma once

#include "contacts/Contacts.h"
#include "engine/queues/Call.h"
#include "platform/AnsiString.h"

#include <QObject>
#include <QString>

// The GUI side's state of the one current call and of what goes with it:
// the call record, the peer's contact and the texts shown for it, paging,
// registration, the recorder and audio errors. The main window owns one as
// a child; the callback dispatch feeds it, call control, button actions and
// scripts read it, and the window's labels follow its signals. The status
// file and the tray notifier take their texts from here, never from a
// label. GUI thread only.

struct PagingTxState
{
    int state = 0; // last reported PAGING_TX_STATE, 0 or 1
    bool active = false;
};

struct RecorderState
{
    int id = -1;   // no recorder reported yet
    int state = 0; // 0 stopped, 1 recording, 2 paused
};

class CallSession : public QObject
{
    Q_OBJECT

  public:
    explicit CallSession(QObject* owner);

    // The record of the current call, filled from callbacks and from the
    // user's own actions.
    Call& CurrentCall() { return call_; }
    const Call& CurrentCall() const { return call_; }
    // The last state the engine reported for the call.
    void SetCallState(int state);

    // No call, no incoming call and no paging transmission: a new call may start.
    bool IsPhoneIdle() const;
    // The peer's P-Asserted-Identity when it is to be used and present, else
    // the call's own URI and name.
    AnsiString PeerUri() const;
    AnsiString PeerName() const;

    // The contact found for the current peer; forgotten whenever the phone
    // book changes, since its entries may move.
    Contacts::Entry* PeerContact() const { return peerContact_; }
    void SetPeerContact(Contacts::Entry* entry) { peerContact_ = entry; }

    // What the window shows of the call: the other party, its description
    // and the state line. Kept as shown, so that the status file and the
    // notifier carry exactly the texts of the labels.
    const QString& PartyText() const { return partyText_; }
    const QString& DescriptionText() const { return descriptionText_; }
    const QString& StateText() const { return stateText_; }
    void SetPeerDisplay(const AnsiString& party, const AnsiString& description);
    void ClearPeerDisplay();
    void SetStateText(const AnsiString& text);
    // The status file with the shown party and description and this state.
    void WriteStatus(const AnsiString& state) const;

    const PagingTxState& PagingTx() const { return pagingTx_; }
    void SetPagingTx(bool active);
    int RegistrationState() const { return registrationState_; }
    void SetRegistrationState(int state);
    const RecorderState& Recorder() const { return recorder_; }
    void SetRecorderState(int id, int state);
    int AudioErrorCount() const { return audioErrorCount_; }
    void CountAudioError();

    // Set once a script put its own tray icon: the window's own switching of
    // the notification image stops for the rest of the run.
    bool TrayIconFromScript() const { return trayIconFromScript_; }
    void SetTrayIconFromScript() { trayIconFromScript_ = true; }

  Q_SIGNALS:
    void callStateChanged(int state);
    void peerDisplayChanged(const QString& party, const QString& description);
    void stateTextChanged(const QString& text);
    void pagingTxChanged(bool active);
    void registrationChanged(int state);
    void recorderChanged(int id, int state);
    void audioErrorCounted(int count);

  private:
    Call call_;
    Contacts::Entry* peerContact_ = nullptr;
    QString partyText_;
    QString descriptionText_;
    QString stateText_;
    PagingTxState pagingTx_;
    int registrationState_ = 0;
    RecorderState recorder_;
    int audioErrorCount_ = 0;
    bool trayIconFromScript_ = false;
};
