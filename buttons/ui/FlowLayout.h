#pragma once

#include <QLayout>
#include <QList>
#include <functional>

// Places its widgets at their own size from left to right, starting a new
// row when the next one would not fit, rows from top to bottom. The space
// above and below each widget comes from `verticalMargins`, so a button's
// configured margins keep the flow apart.
class FlowLayout : public QLayout
{
  public:
    explicit FlowLayout(QWidget* parent);
    ~FlowLayout() override;

    // Space above (first) and below (second) a widget; none by default.
    std::function<std::pair<int, int>(QWidget*)> verticalMargins;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }

  private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
};
