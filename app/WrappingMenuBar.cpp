// The main window's menu bar: every menu in sight, wrapped into rows when
// the fixed, narrow window does not hold them in one.
#include "app/WrappingMenuBar.h"

#include <QActionEvent>
#include <QStyle>

namespace {

void takeAll(QMenuBar* bar)
{
    for (QAction* a : bar->actions())
        bar->removeAction(a);
}

} // namespace

WrappingMenuBar::WrappingMenuBar(QWidget* parent) : QMenuBar(parent)
{
    probe_ = new QMenuBar(this);
    probe_->setNativeMenuBar(false);
    probe_->hide();
    // The connections to the menus' changes live apart from the bar: a
    // menu bar drops every connection of an action it lets go.
    watcher_ = new QObject(this);
}

QList<QMenuBar*> WrappingMenuBar::Rows() const
{
    QList<QMenuBar*> rows{const_cast<WrappingMenuBar*>(this)};
    for (int i = 0; i < usedRows_; i++)
        rows.push_back(rows_[i]);
    return rows;
}

int WrappingMenuBar::ExtraHeight() const
{
    return shown_ ? rowsHeight_ : 0;
}

QSize WrappingMenuBar::sizeHint() const
{
    return QMenuBar::sizeHint() + QSize(0, rowsHeight_);
}

QSize WrappingMenuBar::minimumSizeHint() const
{
    return QMenuBar::minimumSizeHint() + QSize(0, rowsHeight_);
}

int WrappingMenuBar::heightForWidth(int width) const
{
    return QMenuBar::heightForWidth(width) + rowsHeight_;
}

int WrappingMenuBar::widthOf(const QList<QAction*>& row)
{
    probe_->addActions(row);
    const int width = probe_->sizeHint().width();
    takeAll(probe_);
    return width;
}

void WrappingMenuBar::Arrange(int width)
{
    width_ = width;
    if (isNativeMenuBar())
        return; // the desktop shows the menus outside the window
    order_.removeAll(nullptr);
    // The bar lays its items out from its frame and margin on: a row fits
    // when its natural width and the frame on the far side do.
    const int room = width - style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this);
    QList<QList<QAction*>> plan{{}};
    int shownInRow = 0;
    for (QAction* a : order_) {
        QList<QAction*>& row = plan.back();
        row.push_back(a);
        // A hidden menu takes no room; it rides in the row it falls in.
        if (!a->isVisible())
            continue;
        if (++shownInRow > 1 && widthOf(row) > room) {
            row.pop_back();
            plan.push_back({a});
            shownInRow = 1;
        }
    }
    place(plan);
    // Kept as arranged: what the window was given, even once a menu in a
    // row has changed and the next arrangement is still to come.
    rowsHeight_ = 0;
    for (int i = 0; i < usedRows_; i++)
        rowsHeight_ += rows_[i]->sizeHint().height();
    placeRows();
    updateGeometry();
}

void WrappingMenuBar::place(const QList<QList<QAction*>>& plan)
{
    QList<QList<QAction*>> now;
    for (QMenuBar* row : Rows())
        now.push_back(row->actions());
    if (now == plan)
        return;
    moving_ = true;
    for (QMenuBar* row : Rows())
        takeAll(row);
    for (int i = 1; i < plan.size(); i++) {
        if (rows_.size() < i) {
            auto* row = new QMenuBar(this);
            row->setObjectName(QStringLiteral("menuRow%1").arg(i + 1));
            row->setNativeMenuBar(false);
            rows_.push_back(row);
        }
        rows_[i - 1]->addActions(plan[i]);
        rows_[i - 1]->show();
    }
    for (int i = static_cast<int>(plan.size()) - 1; i < rows_.size(); i++)
        rows_[i]->hide();
    addActions(plan[0]);
    usedRows_ = static_cast<int>(plan.size()) - 1;
    moving_ = false;
}

void WrappingMenuBar::placeRows()
{
    int y = height() - rowsHeight_;
    for (int i = 0; i < usedRows_; i++) {
        const int h = rows_[i]->sizeHint().height();
        rows_[i]->setGeometry(0, y, width(), h);
        y += h;
    }
}

void WrappingMenuBar::rearrange(int width)
{
    const int before = ExtraHeight();
    Arrange(width);
    const int after = ExtraHeight();
    if (after != before && onExtraHeightChanged)
        onExtraHeightChanged(after - before);
}

void WrappingMenuBar::postRearrange(int width)
{
    pendingWidth_ = width;
    if (rearrangePosted_)
        return;
    rearrangePosted_ = true;
    // Not from inside the window's layout pass or the bar's own action
    // list change: the window's height may follow.
    QMetaObject::invokeMethod(
        this,
        [this] {
            rearrangePosted_ = false;
            rearrange(pendingWidth_);
        },
        Qt::QueuedConnection);
}

bool WrappingMenuBar::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        if (width_ > 0)
            postRearrange(width_);
        break;
    case QEvent::HideToParent:
    case QEvent::ShowToParent: {
        const bool shown = e->type() == QEvent::ShowToParent;
        if (shown != shown_) {
            shown_ = shown;
            const int rows = rowsHeight_;
            if (rows && onExtraHeightChanged)
                onExtraHeightChanged(shown ? rows : -rows);
        }
        break;
    }
    default:
        break;
    }
    return QMenuBar::event(e);
}

void WrappingMenuBar::actionEvent(QActionEvent* e)
{
    QMenuBar::actionEvent(e);
    if (moving_)
        return;
    QAction* a = e->action();
    if (e->type() == QEvent::ActionAdded) {
        const qsizetype at = e->before() ? order_.indexOf(e->before()) : -1;
        if (at >= 0)
            order_.insert(at, a);
        else
            order_.push_back(a);
        // A menu shown, hidden or renamed needs other room, in whichever
        // row it is.
        // Told after every bar holding it has seen the change: the rows may
        // be rebuilt at once.
        connect(a, &QAction::changed, watcher_, [this] {
            if (width_ > 0)
                rearrange(width_);
        });
    } else if (e->type() == QEvent::ActionRemoved) {
        order_.removeAll(a);
        disconnect(a, nullptr, watcher_, nullptr);
    } else {
        return;
    }
    if (width_ > 0)
        postRearrange(width_);
}

void WrappingMenuBar::resizeEvent(QResizeEvent* e)
{
    QMenuBar::resizeEvent(e);
    placeRows();
    if (width_ > 0 && width() != width_)
        postRearrange(width());
}
