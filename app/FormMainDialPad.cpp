// The number entry: dial-pad buttons, keys typed into the number box,
// backspace with its repeat, in-call tones, and starting a recording.
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/FormMainUnits.h"
#include "app/PeerDisplay.h"
#include "config/Base64.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "config/Utils.h"
#include "engine/queues/ControlQueue.h"
#include "plugins/PhoneInterface.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <cctype>
#include <cstring>

namespace {

// The character of a dial-pad Tag; 0 for a Tag outside 0 to 16.
char dialKeyOfTag(int tag)
{
    // The Tag is the index: 0 to 9 give the digits, 10 gives '*', 11 '#', 12 to 15 'A' to 'D' and
    // 16 'R'.
    static const char kKeys[] = "0123456789*#ABCDR";
    return tag >= 0 && tag <= 16 ? kKeys[tag] : 0;
}

// A call in progress counts as well as a connected one, so tones can go out before the call is
// connected.
bool inCall(const TfrmMain* window)
{
    const Call& call = window->Session()->CurrentCall();
    return call.connected || call.progress;
}

// Keys typed into the number box: Enter calls, digits in a call go out as
// tones, and every key runs the dialling script.
class NumberBoxKeys : public QObject
{
  public:
    // The window is the QObject parent, so the filter is deleted with it.
    NumberBoxKeys(TfrmMain* window, QComboBox* numberBox)
        : QObject(window), window_(window), numberBox_(numberBox)
    {
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Stays 0 for a key without a single ASCII character, such as an arrow; that key goes on
        // to the box and runs no script.
        char c = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            c = '\r';
        else if (text.size() == 1 && text[0].unicode() < 128)
            c = static_cast<char>(text[0].unicode());
        if (c == 0)
            return false;
        bool swallowed = false;
        if (c == '\r') {
            if (window_->Session()->IsPhoneIdle()) {
                const AnsiString target = numberBox_->currentText().trimmed().toStdString();
                if (!target.empty())
                    window_->MakeCall(target);
            }
            // Swallowing keeps Enter from the line edit. The script below still runs, but with 0
            // as its key.
            if (appSettings.frmMain.NoBeepOnEnterKey) {
                swallowed = true;
                c = 0;
            }
        }
        // The test for 0 must come first, because strchr also finds the terminating zero. A
        // lower-case 'a' is sent as 'A', and the typed character still reaches the box.
        if (c != 0 && std::strchr("01234567890*#ABCDabcd", c) && inCall(window_))
            ControlQueue::Instance()->SendDigit(
                0, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        RunConfiguredScript(SCRIPT_SRC_DIALING, static_cast<unsigned char>(c),
                            appSettings.Scripts.OnDial);
        return swallowed;
    }

  private:
    TfrmMain* window_;
    QComboBox* numberBox_;
};

} // namespace

// Call once: a second call would connect every button again, and one click would then dial twice.
void TfrmMain::installDialPad()
{
    // Listed by button position: the tenth button is '*' (10), the eleventh '0' and the twelfth
    // '#' (11). btnDial must not hold more than these 12.
    static const int kTags[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11};
    for (size_t i = 0; i < btnDial.size(); i++) {
        QToolButton* b = btnDial[i];
        b->setProperty("Tag", kTags[i]);
        // The Tag is read at each click, so a changed property takes effect at once. The script is
        // run here because setting the box's text raises no key event for NumberBoxKeys to see.
        connect(b, &QToolButton::clicked, this, [this, b] {
            const char key = dialKeyOfTag(b->property("Tag").toInt());
            if (key == 0)
                return;
            Dial(key);
            RunConfiguredScript(SCRIPT_SRC_DIALING, static_cast<unsigned char>(key),
                                appSettings.Scripts.OnDial);
        });
    }
    // A tap shorter than the 166 ms interval erases one character, through clicked. Holding lets
    // the timer erase as well, and the release then adds the erasure of clicked.
    connect(btnBackspace, &QToolButton::clicked, this, [this] { Backspace(); });
    connect(btnBackspace, &QToolButton::pressed, this, [this] { tmrBackspace->start(); });
    connect(btnBackspace, &QToolButton::released, this, [this] { tmrBackspace->stop(); });
    tmrBackspace->setInterval(166);
    connect(tmrBackspace, &QTimer::timeout, this, [this] { Backspace(); });
    // An editable combo box takes its typing in the inner line edit, so the filter goes there;
    // lineEdit() is null if the box is not editable.
    if (QLineEdit* edit = cbCallURI->lineEdit())
        edit->installEventFilter(new NumberBoxKeys(this, cbCallURI));
}

// In a call the key becomes a tone and the number box stays as it is; otherwise it is appended to
// the box.
void TfrmMain::Dial(char key)
{
    if (inCall(this)) {
        ControlQueue::Instance()->SendDigit(0, key);
        return;
    }
    // 'R' has a use as an in-call tone but is no part of a number.
    if (key == 'R')
        return;
    cbCallURI->setEditText(cbCallURI->currentText() + QChar(key));
    if (QLineEdit* edit = cbCallURI->lineEdit())
        edit->end(false);
    PhoneInterface::UpdateCallState(1, cbCallURI->currentText().toStdString().c_str());
}

void TfrmMain::DialString(const std::string& digits)
{
    // Other characters are skipped, so "+1 (55)" dials 1, 5, 5. Going through Dial makes them
    // tones in a call and text otherwise.
    for (char c : digits) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper != 0 && std::strchr("0123456789ABCD*#R", upper))
            Dial(upper);
    }
}

void TfrmMain::Backspace()
{
    QString text = cbCallURI->currentText();
    if (!text.isEmpty())
        text.chop(1);
    cbCallURI->setEditText(text);
    if (QLineEdit* edit = cbCallURI->lineEdit())
        edit->end(false);
    // State 1 goes with a number in the box and 0 with an empty one: "12" reports "1" with 1, and
    // "1" reports "" with 0.
    PhoneInterface::UpdateCallState(text.isEmpty() ? 0 : 1, text.toStdString().c_str());
}

// The folder must already end in "/", as the name is joined straight to it. An incoming call at
// 14:07:09 gives a name with "_140709_1_" before the encoded peer.
AnsiString RecordingFileName(const AnsiString& folder, const QDateTime& when, bool incoming,
                             const AnsiString& peer)
{
    // Cutting before encoding bounds the name: 32 bytes make at most 44 Base64 characters.
    const AnsiString cut = peer.substr(0, 32);
    const std::string encoded = base64_encode(reinterpret_cast<const unsigned char*>(cut.data()),
                                              static_cast<unsigned>(cut.size()), true);
    return folder + when.toString("yyyyMMdd_HHmmss").toStdString() + (incoming ? "_1_" : "_0_") +
           encoded + ".wav";
}

void TfrmMain::StartRecording()
{
    const UaConf::RecordingCfg& rec = appSettings.uaConf.recording;
    if (!rec.enabled) {
        LOG("Call recording is not enabled in configuration!\n");
        return;
    }
    AnsiString folder;
    if (rec.recDir == UaConf::RecordingCfg::RECDIR_CUSTOM) {
        // An empty folder would become "/": record nothing instead.
        if (rec.customRecDir.empty())
            return;
        folder = rec.customRecDir;
        if (folder.back() != '/')
            folder += "/";
    } else {
        folder = Paths::GetProfileDir() + "/recordings/";
    }
    // mkpath creates missing parents too and succeeds when the folder already exists. A failure
    // returns before the call record is touched.
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        LOG("Failed to create directory for call recording!\n");
        return;
    }
    Call& call = session_->CurrentCall();
    // An incoming call is named after the number in the peer's URI, an outgoing one after the
    // target as stored in the call.
    const AnsiString peer = call.incoming ? ExtractNumberFromUri(session_->PeerUri()) : call.uri;
    const AnsiString path =
        RecordingFileName(folder, QDateTime::currentDateTime(), call.incoming, peer);
    if (!call.recording)
        LOG("Record file: %s\n", path.c_str());
    ControlQueue::Instance()->Record(path, static_cast<int>(rec.channels),
                                     static_cast<int>(rec.side));
    // Set as soon as the request is handed over, without waiting for a result from the engine.
    call.recordFile = path;
    call.recording = 1;
}
