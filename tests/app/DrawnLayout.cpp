/*
 * Finds controls of a shown window that are too small for what they display, and saves pictures of
 * windows. DrawnLayoutFaults walks the visible widgets, applies two checks to each (minimum size
 * and place inside the parent) and then one chosen by its type. Those type checks rebuild the room
 * the style or widget leaves for content and compare it with the size of the text. Each fault
 * becomes one line of text with the control's path, so an empty result means that nothing was
 * found. The window must be shown and laid out before the call, as only actual sizes are compared.
 */
#include "tests/app/DrawnLayout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>
#include <cmath>
#include <functional>

namespace {

// The control's path below its window, by object names (class names where
// a control has none).
std::string PathOf(const QWidget* w)
{
    QString path;
    // Climbs from the control and puts each parent in front, the window included: an edit
    // edRingDefault on page tsRing in window main gives "main/tsRing/edRingDefault".
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QString part =
            p->objectName().isEmpty() ? QString(p->metaObject()->className()) : p->objectName();
        path = path.isEmpty() ? part : part + "/" + path;
        if (p->isWindow())
            break;
    }
    return path.toStdString();
}

std::string SizeText(const QSize& s)
{
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

// A push button's minimum size hint is the style's least button width
// (80 px with Fusion), a look rather than a need: its width is judged by its
// text in the room the style gives it, its height by the hint. A scroll
// area's hint is room for both scroll bars whether they show or not: its
// scroll bars are controls of their own, looked at when they show, and a
// text box must hold one line. The line edit inside an editable combo box
// is the combo box's part, sized by its style.
QSize MinimumSize(const QWidget* w)
{
    // A default QSize is -1 by -1. CheckMinimumSize compares only sizes above 0, so this means
    // that nothing is demanded, and a -1 in one direction frees just that one.
    if (qobject_cast<const QComboBox*>(w->parentWidget()))
        return {};
    // The two text boxes must be handled before the general scroll area test below, since both are
    // scroll areas too and would leave there without the one-line rule.
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w)) {
        const int margin = static_cast<int>(std::ceil(edit->document()->documentMargin()));
        // One line plus document margin and frame above and below: with 15 px spacing, a margin of
        // 4 and a frame of 1, 15 + 8 + 2 = 25.
        return {-1, QFontMetrics(edit->font()).lineSpacing() + 2 * margin + 2 * edit->frameWidth()};
    }
    if (auto* edit = qobject_cast<const QTextEdit*>(w)) {
        const int margin = static_cast<int>(std::ceil(edit->document()->documentMargin()));
        return {-1, QFontMetrics(edit->font()).lineSpacing() + 2 * margin + 2 * edit->frameWidth()};
    }
    if (qobject_cast<const QAbstractScrollArea*>(w))
        return {};
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        // A label without text, picture or movie shows nothing, so no size is asked of it.
        if (label->text().isEmpty() && label->pixmap().isNull() && !label->movie())
            return {};
    }
    QSize min = w->minimumSizeHint();
    if (qobject_cast<const QPushButton*>(w))
        min.setWidth(-1);
    return min;
}

void CheckMinimumSize(const QWidget* w, std::vector<std::string>& faults)
{
    const QSize min = MinimumSize(w);
    const QSizePolicy policy = w->sizePolicy();
    // A policy of Ignored tells the layout to disregard the size hint, so a smaller size is
    // intended there. Width and height are judged separately.
    const bool narrow = policy.horizontalPolicy() != QSizePolicy::Ignored && min.width() > 0 &&
                        w->width() < min.width();
    const bool low = policy.verticalPolicy() != QSizePolicy::Ignored && min.height() > 0 &&
                     w->height() < min.height();
    if (narrow || low)
        faults.push_back(PathOf(w) + ": " + SizeText(w->size()) +
                         ", smaller than its minimum size hint " + SizeText(min));
}

bool IsRichText(const QLabel* label)
{
    // AutoText leaves the choice to Qt, and QLabel uses the same guess when it draws.
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

void CheckLabel(const QLabel* label, std::vector<std::string>& faults)
{
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull() || label->movie())
        return;
    // With word wrap any width will do as long as the resulting lines fit, so only the height is
    // judged.
    if (label->wordWrap()) {
        const int need = label->heightForWidth(label->width());
        if (need > label->height())
            faults.push_back(PathOf(label) + ": wrapped text \"" + text.toStdString() +
                             "\" needs " + std::to_string(need) + " px of height, has " +
                             std::to_string(label->height()));
        return;
    }
    // From here the room is cut down as QLabel does it: the frame (by contentsRect), then the
    // margin on all four sides, then the indent.
    QRect room = label->contentsRect();
    const int m = label->margin();
    room.adjust(m, m, -m, -m);
    const QFontMetrics fm(label->font());
    int indent = label->indent();
    // A negative indent means automatic: half the width of an "x" when the label has a frame,
    // otherwise none.
    if (indent < 0 && label->frameWidth() > 0)
        indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align = label->alignment();
        // The indent counts only at the edge the text is aligned to, so it is taken off once, and
        // centred text loses nothing. Contents of 100 px with margin 2 and indent 5, left-aligned,
        // leave 100 - 4 - 5 = 91.
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            room.setWidth(room.width() - indent);
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            room.setHeight(room.height() - indent);
    }
    QSize need;
    if (IsRichText(label)) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // The margin is already out of the room, and a document's own default margin would count
        // it again.
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        // Rounded up, since a fraction of a pixel still needs a whole one.
        need = QSize(static_cast<int>(std::ceil(doc.idealWidth())),
                     static_cast<int>(std::ceil(doc.size().height())));
    } else {
        need = fm.size(Qt::TextShowMnemonic | Qt::TextExpandTabs, text);
    }
    if (need.width() > room.width() || need.height() > room.height())
        faults.push_back(PathOf(label) + ": text \"" + text.toStdString() + "\" needs " +
                         SizeText(need) + ", has " + SizeText(room.size()));
}

// Serves check boxes and radio buttons alike; contents names the part of the style that holds the
// caption for the given kind.
void CheckIndicatorButton(const QAbstractButton* b, QStyle::SubElement contents,
                          std::vector<std::string>& faults)
{
    if (b->text().isEmpty())
        return;
    if (b->hasHeightForWidth()) {
        // A caption that wraps: as a word-wrapped label.
        const int need = b->heightForWidth(b->width());
        if (need > b->height())
            faults.push_back(PathOf(b) + ": wrapped text \"" + b->text().toStdString() +
                             "\" needs " + std::to_string(need) + " px of height, has " +
                             std::to_string(b->height()));
        return;
    }
    QStyleOptionButton opt;
    // The option is filled by hand because the buttons' own initStyleOption is protected.
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const QRect room = b->style()->subElementRect(contents, &opt, b);
    QSize need = QFontMetrics(b->font()).size(Qt::TextShowMnemonic, b->text());
    // An icon stands beside the text, with 4 px counted as the gap: 60 px of text and a 16 px icon
    // need 80.
    if (!b->icon().isNull())
        need.rwidth() += b->iconSize().width() + 4;
    if (need.width() > room.width() || need.height() > room.height())
        faults.push_back(PathOf(b) + ": text \"" + b->text().toStdString() + "\" needs " +
                         SizeText(need) + ", has " + SizeText(room.size()));
}

void CheckPushButton(const QPushButton* b, std::vector<std::string>& faults)
{
    if (b->text().isEmpty())
        return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    // A style may give a flat button a different frame, and so different room, so the flag has to
    // be passed on.
    if (b->isFlat())
        opt.features |= QStyleOptionButton::Flat;
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    QSize need = QFontMetrics(b->font()).size(Qt::TextShowMnemonic, b->text());
    if (!b->icon().isNull())
        need.rwidth() += b->iconSize().width() + 4;
    if (need.width() > room.width() || need.height() > room.height())
        faults.push_back(PathOf(b) + ": text \"" + b->text().toStdString() + "\" needs " +
                         SizeText(need) + ", has " + SizeText(room.size()));
}

void CheckHeader(const QHeaderView* header, std::vector<std::string>& faults)
{
    if (!header->isVisible() || !header->model())
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics fm(header->font());
    for (int logical = 0; logical < header->count(); logical++) {
        if (header->isSectionHidden(logical))
            continue;
        const QString text = header->model()->headerData(logical, header->orientation()).toString();
        if (text.isEmpty())
            continue;
        // Only the part of a section inside the viewport counts. A section of 100 px starting at
        // 250 in a viewport of 300 has 50 px; one starting at -20 has 80.
        const int start = header->sectionViewportPosition(logical);
        const int extent = header->orientation() == Qt::Horizontal ? header->viewport()->width()
                                                                   : header->viewport()->height();
        const int room =
            std::min(start + header->sectionSize(logical), extent) - std::max(start, 0);
        // Scrolled entirely out of sight.
        if (room <= 0)
            continue;
        // Room is measured along the header, so a vertical header is judged by its row heights
        // against the font height and its text width is not looked at.
        const int need = header->orientation() == Qt::Horizontal
                             ? fm.horizontalAdvance(text) + 2 * margin
                             : fm.height();
        if (need > room)
            faults.push_back(PathOf(header) + ": section \"" + text.toStdString() + "\" needs " +
                             std::to_string(need) + " px, has " + std::to_string(room));
    }
}

// Every cell of the rows in sight (a tree's rows below expanded nodes).
void CheckItems(const QAbstractItemView* view, std::vector<std::string>& faults)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QStyle* style = view->style();
    // The space Qt's common style leaves on either side of an item's text, icon and check mark.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QSize iconSize = view->iconSize().isValid()
                               ? view->iconSize()
                               : QSize(style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view),
                                       style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view));
    const QRect sight = view->viewport()->rect();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    // Shared by all levels of the recursion, this bounds the time spent on large models. It counts
    // cells out of sight too and is tested before each row, so a row once begun is finished.
    int seen = 0;
    // A std::function, because the lambda has to call itself for child rows.
    std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent) && seen < 2000; r++) {
            for (int c = 0; c < model->columnCount(parent); c++) {
                const QModelIndex index = model->index(r, c, parent);
                // A cell reaching past the viewport is judged by the part in view; one with
                // nothing in view comes out empty and is skipped.
                const QRect cell = view->visualRect(index).intersected(sight);
                seen++;
                if (cell.isEmpty())
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                const bool icon = !index.data(Qt::DecorationRole).isNull();
                if (text.isEmpty() && !icon)
                    continue;
                const QVariant font = index.data(Qt::FontRole);
                const QFontMetrics fm(font.isValid() ? font.value<QFont>() : view->font());
                // The parts are added up as they stand side by side: with a margin of 3, 50 px of
                // text need 56, and a 16 px icon adds 22 more, which makes 78.
                int need = text.isEmpty() ? 0 : fm.horizontalAdvance(text) + 2 * margin;
                if (icon)
                    need += iconSize.width() + 2 * margin;
                if (index.data(Qt::CheckStateRole).isValid())
                    need +=
                        style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + 2 * margin;
                if (need > cell.width())
                    faults.push_back(PathOf(view) + ": item \"" +
                                     (text.isEmpty() ? "(icon)" : text.toStdString()) +
                                     "\" needs " + std::to_string(need) + " px, has " +
                                     std::to_string(cell.width()));
            }
            // Children hang on the first column's index, and only those of an expanded node are on
            // screen.
            const QModelIndex first = model->index(r, 0, parent);
            if (tree && tree->isExpanded(first))
                rows(first);
        }
    };
    // Starts at the view's own root, since a view may show just one branch of its model.
    rows(view->rootIndex());
}

// A control placed partly outside its parent is cut where the parent ends.
// A scroll area's viewport shows its contents partly by design, and so does
// a programmable button panel: it shows as many of the user's buttons as
// its configured size holds. A control of no size shows nothing.
void CheckInsideParent(const QWidget* w, std::vector<std::string>& faults)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || w->size().isEmpty() ||
        qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) ||
        parent->objectName() == "flowPanel")
        return;
    // The parent's rect starts at 0,0 and the child's geometry is in the parent's coordinates, so
    // the two compare directly. A 60 px wide control at x 150 in a parent of 200 px ends at 210
    // and is reported.
    if (!parent->rect().contains(w->geometry()))
        faults.push_back(PathOf(w) + ": at " + std::to_string(w->x()) + "," +
                         std::to_string(w->y()) + " " + SizeText(w->size()) +
                         ", cut by its parent's " + SizeText(parent->size()));
}

} // namespace

std::vector<std::string> DrawnLayoutFaults(QWidget* window)
{
    std::vector<std::string> faults;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // The search returns descendants at every depth, including dialogs owned by the window;
        // those and their contents are skipped, as they are windows of their own.
        if (!w->isVisible() || w->window() != window)
            continue;
        CheckMinimumSize(w, faults);
        CheckInsideParent(w, faults);
        if (auto* label = qobject_cast<QLabel*>(w))
            CheckLabel(label, faults);
        else if (auto* box = qobject_cast<QCheckBox*>(w))
            CheckIndicatorButton(box, QStyle::SE_CheckBoxContents, faults);
        else if (auto* radio = qobject_cast<QRadioButton*>(w))
            CheckIndicatorButton(radio, QStyle::SE_RadioButtonContents, faults);
        else if (auto* button = qobject_cast<QPushButton*>(w))
            CheckPushButton(button, faults);
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            CheckHeader(header, faults);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            CheckItems(view, faults);
    }
    return faults;
}

bool SaveWindowShot(QWidget* window, const QString& folder, const QString& name)
{
    // mkpath also succeeds when the folder exists already, so false here means that it could not
    // be made.
    if (!QDir().mkpath(folder))
        return false;
    // grab() has the window paint itself into a pixmap, so other windows lying over it do not show
    // in the picture. The result is false when the file cannot be written.
    return window->grab().save(folder + "/" + name + ".png", "PNG");
}
