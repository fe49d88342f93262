/*
 * Measures and paints a check box with a word-wrapped caption. The layout first asks for the
 * minimum size, one word wide, and then for the height at the width it grants; painting wraps the
 * text in the same contents rectangle with the same flags. Measuring and painting must keep
 * agreeing on both, or lines would be cut off.
 */
#include "settings_ui/pages/WrappingCheckBox.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize WrappingCheckBox::sizeFor(const QSize& text) const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The style adds the indicator and its spacing to the bare caption size.
    return style()->sizeFromContents(QStyle::CT_CheckBox, &opt, text, this);
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    // The widest word on one line.
    int widest = 0;
    // Measured with the mnemonic flag, so the "&" before a shortcut letter adds no width.
    for (const QString& word : text().split(' ', Qt::SkipEmptyParts))
        widest = std::max(widest, fontMetrics().size(Qt::TextShowMnemonic, word).width());
    return sizeFor(QSize(widest, fontMetrics().height()));
}

int WrappingCheckBox::heightForWidth(int width) const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Works out the caption's share of the width first. If 20 of 200 px go to the indicator and
    // its gap, the text is wrapped at 180.
    opt.rect = QRect(0, 0, width, sizeHint().height());
    const int textWidth =
        std::max(1, style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this).width());
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, textWidth, QWIDGETSIZE_MAX),
                                                  kTextFlags, this->text());
    // A short caption still gets the normal height of a check box.
    return std::max(sizeHint().height(), sizeFor(text.size()).height());
}

void WrappingCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
    // The indicator beside the first line, not the middle of the caption.
    QStyleOptionButton indicator = opt;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
    // The box the wrapped text will fill, with the same alignment as the drawing below, so its top
    // is the top of the first line.
    const QRect text = fontMetrics().boundingRect(
        contents, kTextFlags | Qt::AlignLeft | Qt::AlignVCenter, this->text());
    // Centres the indicator on the first line: with the text at 4, a line of 16 px and an
    // indicator of 12, its top is 4 + 2 = 6.
    indicator.rect.moveTop(text.top() + (fontMetrics().height() - indicator.rect.height()) / 2);
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    style()->drawItemText(&p, contents, kTextFlags | Qt::AlignLeft | Qt::AlignVCenter, opt.palette,
                          isEnabled(), this->text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // One pixel of air on both sides of the text, but not beyond the control, where nothing
        // can be painted.
        focus.rect = text.adjusted(-1, 0, 1, 0).intersected(rect());
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const
{
    // The whole control toggles, every line of the caption included.
    return rect().contains(pos);
}
