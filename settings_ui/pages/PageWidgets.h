#pragma once

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The controls of the settings pages, named as the settings name them.
namespace PageWidgets {

QCheckBox* Check(QWidget* parent, const char* name, const char* text);
// For a check box on a row of its own: its caption wraps when the page is
// narrower than the caption (beside other controls a caption keeps its line).
QCheckBox* WrappingCheck(QWidget* parent, const char* name, const char* text);
QLineEdit* Edit(QWidget* parent, const char* name);
// A drop-down list of fixed entries, or an editable one (suggestions).
QComboBox* List(QWidget* parent, const char* name, const QStringList& items, bool editable = false);
// A label that gives its buddy the focus.
QLabel* Label(QWidget* parent, const char* text, QWidget* buddy = nullptr);
// A push button that is never the default: Enter in an edit presses nothing.
QPushButton* Button(QWidget* parent, const char* name, const char* text);

} // namespace PageWidgets
