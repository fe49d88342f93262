#pragma once

#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <functional>

// A menu bar that shows every one of its menus: when they do not fit the
// window's width in one row it wraps them into as many rows as they need,
// each further row a menu bar of its own below the first, instead of
// hiding the last ones behind the extension button. The menus are added to
// it as to any menu bar and keep their order; actions() holds those of the
// first row. Hiding the bar hides every row.
class WrappingMenuBar : public QMenuBar
{
  public:
    explicit WrappingMenuBar(QWidget* parent);

    // Spreads the menus over the rows that `width` needs; the rows stay so
    // until the next call, a font or style change or another width.
    void Arrange(int width);
    // The height of the rows below the first, 0 while the bar is hidden:
    // what the window needs beyond one row of menus.
    int ExtraHeight() const;
    // The menu bars of the rows, the first (this one) included.
    QList<QMenuBar*> Rows() const;

    // Told the change of ExtraHeight when it changes by itself (a font or
    // style change, the bar hidden or shown, another width), not from
    // Arrange.
    std::function<void(int change)> onExtraHeightChanged;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

  protected:
    bool event(QEvent* e) override;
    void actionEvent(QActionEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    int widthOf(const QList<QAction*>& row);
    void place(const QList<QList<QAction*>>& plan);
    void placeRows();
    // Arrange for `width` and tell the change of the height.
    void rearrange(int width);
    void postRearrange(int width);

    QList<QPointer<QAction>> order_;
    QList<QMenuBar*> rows_;     // below the first row, shown or not
    QMenuBar* probe_ = nullptr; // never shown: measures a row
    QObject* watcher_ = nullptr;
    int width_ = 0;      // arranged for; 0 before the first Arrange
    int usedRows_ = 0;   // of rows_
    int rowsHeight_ = 0; // of the used rows, as arranged
    int pendingWidth_ = 0;
    bool moving_ = false;
    bool shown_ = true;
    bool rearrangePosted_ = false;
};
