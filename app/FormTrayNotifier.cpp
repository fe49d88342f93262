/*
 * Builds a small pop-up with a background picture, two bold text lines and two buttons, and passes
 * clicks on to the callbacks OnAnswer and OnHangup. The constructor makes the child widgets once,
 * and ScaleBy alone lays them out, from design coordinates multiplied by scale_. Size, position
 * and picture name come from appSettings.frmTrayNotifier. SetData changes the texts and the Answer
 * button without showing the window, so it goes before ShowNotifier. Hiding keeps the window and
 * its contents for the next call.
 */
#include "app/FormTrayNotifier.h"

#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <cmath>

FormSlot<TfrmTrayNotifier> frmTrayNotifier;

namespace {

// The picture last loaded, so an unchanged setting loads nothing again.
AnsiString loadedBackground;

QLabel* boldLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Peer names come from the network: never rich text.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

TfrmTrayNotifier::TfrmTrayNotifier(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName("frmTrayNotifier");
    // Without this, Qt would count the pop-up among the windows whose closing can end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    const Settings::_frmTrayNotifier& s = appSettings.frmTrayNotifier;
    setFixedSize(s.Width, s.Height);
    move(s.PosX, s.PosY);

    imgBackground = new QLabel(this);
    imgBackground->setObjectName("imgBackground");
    imgBackground->setScaledContents(true);
    lblDescription = boldLabel(this, "lblDescription");
    lblUri = boldLabel(this, "lblUri");
    btnAnswer = new QPushButton("Answer", this);
    btnAnswer->setObjectName("btnAnswer");
    btnHangup = new QPushButton("Hangup", this);
    btnHangup->setObjectName("btnHangup");
    for (QPushButton* b : {btnAnswer, btnHangup})
        b->setFocusPolicy(Qt::NoFocus);
    // A factor of 1 leaves the scale as it is but gives the children their first geometry. It has
    // to follow the creation of all five, since it uses each pointer.
    ScaleBy(1.0);

    // The callback is tested at the click, so it may be set after construction or left empty.
    connect(btnAnswer, &QPushButton::clicked, this, [this] {
        if (OnAnswer)
            OnAnswer();
    });
    connect(btnHangup, &QPushButton::clicked, this, [this] {
        if (OnHangup)
            OnHangup();
    });
    UpdateBackgroundImage();
}

void TfrmTrayNotifier::place(QWidget* w, int x, int y, int width, int height)
{
    // Rounds to the nearest pixel: at scale 1.5 a width of 75 gives 112.5 and becomes 113.
    auto px = [this](int v) { return static_cast<int>(std::floor(v * scale_ + 0.5)); };
    w->setGeometry(px(x), px(y), px(width), px(height));
}

void TfrmTrayNotifier::ScaleBy(double factor)
{
    // The scale is a running product, so a zero let in once could never be scaled away again.
    if (factor <= 0)
        return;
    // Factors add up over calls: 1.25 and then 2 give 2.5. The sizes are worked out from the
    // design values each time, so rounding errors do not build up.
    scale_ *= factor;
    const Settings::_frmTrayNotifier& s = appSettings.frmTrayNotifier;
    setFixedSize(static_cast<int>(std::floor(s.Width * scale_ + 0.5)),
                 static_cast<int>(std::floor(s.Height * scale_ + 0.5)));
    imgBackground->setGeometry(0, 0, width(), height());
    place(lblDescription, 8, 8, 191, 13);
    place(lblUri, 8, 27, 191, 13);
    // The designed 13 px are a line of the designed font: a larger font's
    // line gets its own height, or its descenders are cut.
    for (QLabel* label : {lblDescription, lblUri}) {
        if (label->height() < label->minimumSizeHint().height())
            label->resize(label->width(), label->minimumSizeHint().height());
    }
    place(btnAnswer, 8, 50, 75, 25);
    place(btnHangup, 124, 50, 75, 25);
}

void TfrmTrayNotifier::SetData(const AnsiString& description, const AnsiString& uri, bool incoming)
{
    lblDescription->setText(QString::fromStdString(description));
    lblUri->setText(QString::fromStdString(uri));
    btnAnswer->setVisible(incoming);
}

void TfrmTrayNotifier::ShowNotifier()
{
    show();
    raise();
}

void TfrmTrayNotifier::HideNotifier()
{
    hide();
}

void TfrmTrayNotifier::UpdateBackgroundImage()
{
    const AnsiString& name = appSettings.frmTrayNotifier.BackgroundImage;
    // An empty name keeps the picture already shown.
    if (name.empty() || name == loadedBackground)
        return;
    const AnsiString path = Paths::GetImgFile(name.c_str());
    QPixmap picture;
    if (!picture.load(QString::fromStdString(path))) {
        LOG("Failed to load notifier window background (%s)\n", path.c_str());
        return;
    }
    imgBackground->setPixmap(picture);
    // Remembered only after a successful load, so a picture that failed is tried again at the next
    // call.
    loadedBackground = name;
}
