/*
 * Stacks a settings page's controls in one vertical column and ties simple fields to the settings.
 * The builder methods make widgets through PageWidgets with the page as parent and place them in
 * the column directly or in a new Row, so call order is the order on screen. FieldBindings is
 * separate: it keeps pairs of a control and a getter, and runs through them in Fill and ReadBack.
 */
#include "settings_ui/pages/PageLayout.h"

#include "config/Settings.h"
#include "settings_ui/FieldConvert.h"
#include "settings_ui/pages/PageWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int kIndentStep = 16;

} // namespace

// Installs the column as the page's own layout. A QWidget takes one layout, so a page gets one
// PageLayout; the builder holds bare pointers and may go out of scope once the page is built.
PageLayout::PageLayout(QWidget* page) : page(page), column(new QVBoxLayout(page))
{
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
}

QCheckBox* PageLayout::Check(const char* name, const char* caption, int indent)
{
    QCheckBox* box = PageWidgets::WrappingCheck(page, name, caption);
    if (indent > 0) {
        auto* row = Row();
        // Indent 2 gives 32 pixels before the box.
        row->addSpacing(indent * kIndentStep);
        row->addWidget(box, 1);
    } else {
        column->addWidget(box);
    }
    return box;
}

QLineEdit* PageLayout::Edit(const char* name, const char* label, const char* unit, int width)
{
    QLineEdit* edit = PageWidgets::Edit(page, name);
    auto* row = Row();
    if (label)
        row->addWidget(PageWidgets::Label(page, label, edit));
    if (width > 0)
        edit->setFixedWidth(width);
    // A fixed width takes no stretch, and the spacer added below keeps the field at the left;
    // width 0 lets the edit fill the row.
    row->addWidget(edit, width > 0 ? 0 : 1);
    if (unit)
        row->addWidget(PageWidgets::Label(page, unit, edit));
    if (width > 0)
        row->addStretch();
    return edit;
}

void PageLayout::Range(const char* caption, const char* minName, QLineEdit*& min,
                       const char* maxName, QLineEdit*& max, int width)
{
    // Both edits are made before the labels, which need them as buddies; min and max are
    // references, so the caller's pointers are set here.
    min = PageWidgets::Edit(page, minName);
    max = PageWidgets::Edit(page, maxName);
    min->setFixedWidth(width);
    max->setFixedWidth(width);
    auto* row = Row();
    row->addWidget(PageWidgets::Label(page, caption, min));
    row->addWidget(PageWidgets::Label(page, "min", min));
    row->addWidget(min);
    row->addWidget(PageWidgets::Label(page, "max", max));
    row->addWidget(max);
    row->addStretch();
}

QLineEdit* PageLayout::FileEdit(const char* name, const char* label, const char* buttonName,
                                QPushButton** button, const char* note)
{
    QLineEdit* edit = PageWidgets::Edit(page, name);
    QPushButton* pick = PageWidgets::Button(page, buttonName, "...");
    pick->setFixedWidth(28);
    auto* row = Row();
    row->addWidget(PageWidgets::Label(page, label, edit));
    row->addWidget(edit, 1);
    row->addWidget(pick);
    if (note)
        row->addWidget(PageWidgets::Label(page, note, edit));
    if (button)
        *button = pick;
    return edit;
}

QComboBox* PageLayout::Combo(const char* name, const char* label)
{
    QComboBox* combo = PageWidgets::List(page, name, {});
    auto* row = Row();
    if (label)
        row->addWidget(PageWidgets::Label(page, label, combo));
    row->addWidget(combo, 1);
    return combo;
}

QLabel* PageLayout::Label(const char* text, const char* name)
{
    QLabel* label = PageWidgets::Label(page, text);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(name);
    column->addWidget(label);
    return label;
}

QHBoxLayout* PageLayout::Row()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    column->addLayout(row);
    return row;
}

void PageLayout::Stretch()
{
    // Takes up the spare height, so call it after the last control to keep the rows at the top.
    column->addStretch(1);
}

void FieldBindings::Add(QCheckBox* box, Flag field)
{
    flags.emplace_back(box, std::move(field));
}

void FieldBindings::Add(QLineEdit* edit, Text field)
{
    texts.emplace_back(edit, std::move(field));
}

void FieldBindings::Fill(Settings& cfg) const
{
    // The getter is run on the Settings passed in, so the bindings can be made before there is a
    // working copy and can serve a different one at each call.
    for (const auto& [box, field] : flags)
        box->setChecked(field(cfg));
    for (const auto& [edit, field] : texts)
        edit->setText(FieldConvert::FromText(field(cfg)));
}

void FieldBindings::ReadBack(Settings& cfg) const
{
    for (const auto& [box, field] : flags)
        field(cfg) = box->isChecked();
    for (const auto& [edit, field] : texts)
        field(cfg) = FieldConvert::ToText(edit->text());
}
