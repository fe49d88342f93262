/*
 * Draws one programmable button as a frame holding a picture and one or two caption lines, and
 * turns mouse input into callbacks. SetConfig loads the pictures and texts and lays them out;
 * afterwards the state setters swap the picture and rewrite captions through SetImage and
 * SetLines. The configured second line and line count are remembered, so a call's remote party can
 * replace them for a while and SetState can put them back. Pressing and releasing moves the frame
 * through Lower and Raise, while `down` holds it pressed regardless of the mouse.
 */
#include "buttons/ui/ProgrammableButton.h"

#include "config/Paths.h"
#include "platform/qt/ColorPalette.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <cstdio>

namespace {

QLabel* makeLabel(QWidget* parent, int left, int top)
{
    auto* label = new QLabel(parent);
    // The second line shows identities, display names and notes from the
    // network: never markup.
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    label->adjustSize();
    label->raise();
    return label;
}

// A file of the "img" folder into `bmp`; a missing or unreadable file keeps
// what `bmp` held.
void loadBitmap(QImage& bmp, const AnsiString& name)
{
    const QString path = QString::fromStdString(Paths::GetImgFile(name.c_str()));
    // An empty name counts as no file, so a configuration that names no picture leaves the one
    // loaded earlier in place.
    if (name.empty() || !QFileInfo(path).isFile())
        return;
    QImageReader reader(path);
    QImage loaded = reader.read();
    if (!loaded.isNull())
        bmp = loaded;
}

// Drawn transparent where the picture has the colour of its bottom-left
// pixel.
QPixmap transparentPixmap(const QImage& bmp)
{
    // RGB888 has no alpha channel, so the mask alone decides which pixels are drawn.
    QPixmap pix = QPixmap::fromImage(bmp.convertToFormat(QImage::Format_RGB888));
    // Rows count from the top, so height - 1 is the bottom one. The image must not be empty;
    // SetImage checks that before calling.
    const QColor key = bmp.pixelColor(0, bmp.height() - 1);
    pix.setMask(pix.createMaskFromColor(key, Qt::MaskInColor));
    return pix;
}

// Multiplies before dividing so that the ratio is not rounded first: 33 by 3/2 gives 49, where 3/2
// taken alone would be 1. The result is cut down to a whole number.
int scaled(int v, int m, int d)
{
    return v * m / d;
}

} // namespace

TProgrammableButton::TProgrammableButton(QWidget* owner, int scalingPct)
    : QFrame(owner), scalingPct(scalingPct > 0 ? scalingPct : 100)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFixedHeight(32);
    lblCaption = makeLabel(this, 20, 8);
    lblCaption2 = makeLabel(this, 20, 26);
    lblCaption2->hide();
    imgIcon = new QLabel(this);
    // The picture has no size until SetImage gives it one, and it lies beneath the captions, which
    // may overlap it.
    imgIcon->setGeometry(2, 8, 0, 0);
    imgIcon->lower();
}

TProgrammableButton::~TProgrammableButton() = default;

// No layout manages the labels, so they must be resized with their text; SetLines relies on their
// heights.
void TProgrammableButton::setLabelText(QLabel* label, const AnsiString& text)
{
    label->setText(QString::fromStdString(text));
    label->adjustSize();
}

void TProgrammableButton::SetConfig(const ButtonConf& conf)
{
    // The first configuration is laid out unscaled and later ones at scalingPct. At 150 a height
    // of 32 gives 32 the first time and 48 after that, which is what ScaleBy(150, 100) makes of
    // the first.
    const int s = configured ? scalingPct : 100;
    setLabelText(lblCaption, conf.caption);
    setLabelText(lblCaption2, conf.caption2);
    imgIcon->resize(0, imgIcon->height());
    // Without room kept for the picture the caption starts at the left
    // edge; the picture is drawn all the same, under the caption's leading
    // blanks.
    const int left = conf.noIcon ? s * 2 / 100 : s * 20 / 100;
    // Comes before the captions are placed, because their centring reads the new height.
    setFixedHeight(conf.height * s / 100);
    lblCaption->move(left, (height() - lblCaption->height()) / 2);
    lblCaption2->move(left, lblCaption2->y());
    marginTop_ = conf.marginTop;
    marginBottom_ = conf.marginBottom;
    SetBackgroundColor(this, conf.backgroundColor);
    loadBitmap(bmpIdle, conf.imgIdle);
    loadBitmap(bmpTerminated, conf.imgTerminated);
    loadBitmap(bmpEarly, conf.imgEarly);
    loadBitmap(bmpConfirmed, conf.imgConfirmed);
    presenceState = PRESENCE_UNKNOWN;
    // Both must be stored before SetState runs: called without a remote party, it restores the
    // second line from them.
    captionLines = conf.captionLines;
    caption2 = conf.caption2;
    SetState(DIALOG_INFO_UNKNOWN, true, DIALOG_INFO_DIR_UNKNOWN, "", "");
    SetLines(conf.captionLines);
    // Set last, because SetImage, reached through SetState above, must still see the first layout
    // as unscaled.
    configured = true;
}

void TProgrammableButton::SetCaption(const AnsiString& text)
{
    setLabelText(lblCaption, text);
}

void TProgrammableButton::SetCaption2(const AnsiString& text)
{
    setLabelText(lblCaption2, text);
}

// Takes a plain int because call states and presence states share the same four pictures. Any
// value outside 1 to 3 shows the idle one.
const QImage& TProgrammableButton::imageForState(int state) const
{
    switch (state) {
    case 1:
        return bmpTerminated;
    case 2:
        return bmpEarly;
    case 3:
        return bmpConfirmed;
    default:
        return bmpIdle;
    }
}

// With showRemote false only the picture changes and both captions stay. Otherwise a known remote
// party takes over the second line, even on a button configured for one line.
void TProgrammableButton::SetState(dialog_info_status state, bool showRemote,
                                   dialog_info_direction direction,
                                   const AnsiString& remoteIdentity,
                                   const AnsiString& remoteDisplayName)
{
    dlgInfoState = state;
    SetImage(imageForState(state));
    if (!showRemote)
        return;
    if (!remoteDisplayName.empty() || !remoteIdentity.empty()) {
        AnsiString text;
        if (direction == DIALOG_INFO_DIR_INITIATOR)
            text = "-> ";
        else if (direction == DIALOG_INFO_DIR_RECIPIENT)
            text = "<- ";
        // The display name wins over the identity: an initiator shown as "Bob" reads "-> Bob". An
        // unknown direction adds no arrow.
        text += remoteDisplayName.empty() ? remoteIdentity : remoteDisplayName;
        setLabelText(lblCaption2, text);
        SetLines(2);
    } else {
        SetLines(captionLines);
        if (captionLines == 2)
            setLabelText(lblCaption2, caption2);
    }
}

// The note decides the number of lines here, not the configuration: an empty one leaves a single
// line.
void TProgrammableButton::SetPresenceState(presence_status state, const AnsiString& note)
{
    presenceState = state;
    SetImage(imageForState(state));
    setLabelText(lblCaption2, note);
    SetLines(note.empty() ? 1 : 2);
}

void TProgrammableButton::ClearPresenceState()
{
    presenceState = PRESENCE_UNKNOWN;
    SetImage(bmpIdle);
}

void TProgrammableButton::SetMwiState(int newMessages, int oldMessages)
{
    // Large enough for any pair: two ints of up to 11 characters, the separator's 3 and the
    // terminator make 26.
    char text[32];
    snprintf(text, sizeof(text), "%d / %d", newMessages, oldMessages);
    setLabelText(lblCaption, text);
    SetImage(newMessages != 0 ? bmpEarly : bmpIdle);
}

void TProgrammableButton::SetDown(bool state)
{
    // Stored before Raise is called, since Raise does nothing while `down` is set.
    down = state;
    if (state)
        Lower();
    else
        Raise();
}

void TProgrammableButton::SetImage(const AnsiString& file)
{
    // Clears only what is displayed. The idle picture stays loaded and returns with the next state
    // that uses it.
    if (file.empty()) {
        imgIcon->clear();
        return;
    }
    // The file replaces the idle picture for later states as well; if it cannot be loaded, the
    // previous one is drawn again.
    loadBitmap(bmpIdle, file);
    SetImage(bmpIdle);
}

void TProgrammableButton::SetImage(const QImage& bmp)
{
    // Before the first configuration is complete, the picture is centred as if already shrunk,
    // because ScaleBy moves it without resizing it. At 150 percent, a 16 pixel picture in a height
    // of 32 counts as 10 and lands at 11; scaling moves it to 16, the centre of a height of 48.
    const int d = configured ? 100 : scalingPct;
    imgIcon->clear();
    if (bmp.height() > 0 && bmp.width() > 0) {
        imgIcon->resize(bmp.width(), bmp.height());
        imgIcon->move(imgIcon->x(), (height() - imgIcon->height() * 100 / d) / 2);
        imgIcon->setPixmap(transparentPixmap(bmp));
    }
    lblCaption->raise();
    lblCaption2->raise();
}

void TProgrammableButton::Lower()
{
    if (!raised)
        return;
    raised = false;
    setFrameShadow(QFrame::Sunken);
}

void TProgrammableButton::Raise()
{
    // While `down` is set, releasing the mouse leaves the frame sunken.
    if (raised || down)
        return;
    raised = true;
    setFrameShadow(QFrame::Raised);
}

void TProgrammableButton::SetLines(int n)
{
    if (n == 2) {
        // Shares the free height into three equal gaps: with a height of 50 and two captions of
        // 16, each gap is 6, so the lines start at 6 and 28.
        const int top = (height() - lblCaption->height() - lblCaption2->height()) / 3;
        lblCaption->move(lblCaption->x(), top);
        lblCaption2->move(lblCaption2->x(), 2 * top + lblCaption->height());
        lblCaption2->show();
    } else {
        lblCaption->move(lblCaption->x(), (height() - lblCaption->height()) / 2);
        lblCaption2->hide();
    }
}

// Scales the current geometry, not the configured one, so rounding adds up over repeated calls: 33
// by 3/2 is 49, and 49 by 2/3 is 32.
void TProgrammableButton::ScaleBy(int m, int d)
{
    if (m <= 0 || d <= 0)
        return;
    setFixedSize(scaled(width(), m, d), scaled(height(), m, d));
    // The captions' font comes from the window, which scales its own.
    for (QLabel* label : {lblCaption, lblCaption2}) {
        label->move(scaled(label->x(), m, d), scaled(label->y(), m, d));
        label->adjustSize();
    }
    // A picture keeps its own size; its place follows the button.
    imgIcon->move(scaled(imgIcon->x(), m, d), scaled(imgIcon->y(), m, d));
}

void TProgrammableButton::MouseDownHandler()
{
    Lower();
}

void TProgrammableButton::MouseUpHandler()
{
    Raise();
}

// Presses on the labels and the image arrive here too: they take no mouse
// input of their own.
void TProgrammableButton::mousePressEvent(QMouseEvent* event)
{
    MouseDownHandler();
    event->accept();
}

void TProgrammableButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    MouseDownHandler();
    if (event->button() == Qt::LeftButton) {
        // Qt sends press, release, double click, release. The first release has already reported a
        // click, so this flag keeps the second from reporting another.
        inDoubleClick_ = true;
        if (OnDblClick)
            OnDblClick(this);
    }
    event->accept();
}

void TProgrammableButton::mouseReleaseEvent(QMouseEvent* event)
{
    MouseUpHandler();
    event->accept();
    const bool secondOfDouble = inDoubleClick_;
    // Cleared on the release of any button, before the early return, so it cannot swallow a later
    // click.
    inDoubleClick_ = false;
    if (event->button() != Qt::LeftButton || secondOfDouble)
        return;
    // Qt delivers the release to the pressed widget even when the pointer has left it, so dragging
    // off the button cancels the click.
    if (rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
}

void TProgrammableButton::contextMenuEvent(QContextMenuEvent* event)
{
    if (!popupMenu_) {
        // An ignored event goes on to the parent widget, which can offer its own menu.
        event->ignore();
        return;
    }
    event->accept();
    // The release that ends this press may go to the menu.
    Raise();
    // Runs before the menu opens, so the handler can still adjust its entries.
    if (OnPopup)
        OnPopup(this);
    popupMenu_->popup(event->globalPos());
}
