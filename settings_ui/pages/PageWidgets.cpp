/*
 * Creates the Qt controls for the settings pages, each with the given parent and, apart from
 * labels, an object name. Captions are decoded as UTF-8, and placing a control in a layout is left
 * to the caller.
 */
#include "settings_ui/pages/PageWidgets.h"

#include "settings_ui/pages/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace PageWidgets {

QCheckBox* Check(QWidget* parent, const char* name, const char* text)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(name);
    return c;
}

QCheckBox* WrappingCheck(QWidget* parent, const char* name, const char* text)
{
    QCheckBox* c = new WrappingCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(name);
    return c;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QComboBox* List(QWidget* parent, const char* name, const QStringList& items, bool editable)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    // Qt selects the first entry added to an empty combo; with no items the index stays -1.
    c->addItems(items);
    return c;
}

QLabel* Label(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    // Keeps Qt from guessing rich text and reading a caption's angle brackets as markup.
    l->setTextFormat(Qt::PlainText);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    // In a QDialog Qt turns autoDefault on by itself, and Enter could then press this button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace PageWidgets
