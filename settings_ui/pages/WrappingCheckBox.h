#pragma once

#include <QCheckBox>

// A check box whose caption wraps at the width it is given, as a
// word-wrapped label does: the settings pages' long captions stay whole in
// the window's designed width instead of running past its edge. With room
// for one line it looks as any check box; the indicator stays by the first
// line.
class WrappingCheckBox : public QCheckBox
{
  public:
    WrappingCheckBox(const QString& text, QWidget* parent);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    // The whole control's size for caption text of that size.
    QSize sizeFor(const QSize& text) const;
    static constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;
};
