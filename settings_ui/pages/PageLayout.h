#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class Settings;

// Builds a page's controls top to bottom. Every labelled field gets its
// label as buddy, so the label's text names the field for the keyboard and
// accessibility; every control carries its name as objectName.
class PageLayout
{
  public:
    explicit PageLayout(QWidget* page);

    QCheckBox* Check(const char* name, const char* caption, int indent = 0);
    // A label, the edit, and an optional unit text after it, on one row.
    QLineEdit* Edit(const char* name, const char* label, const char* unit = nullptr, int width = 0);
    // "caption  min [edit]  max [edit]" on one row, both edits `width` wide.
    void Range(const char* caption, const char* minName, QLineEdit*& min, const char* maxName,
               QLineEdit*& max, int width);
    // A file-name edit with its "..." button.
    QLineEdit* FileEdit(const char* name, const char* label, const char* buttonName,
                        QPushButton** button, const char* note = nullptr);
    QComboBox* Combo(const char* name, const char* label);
    QLabel* Label(const char* text, const char* name = nullptr);
    // A row of its own for callers that place several fields side by side.
    QHBoxLayout* Row();
    void Stretch();

    QVBoxLayout* layout() const { return column; }

  private:
    QWidget* page;
    QVBoxLayout* column;
};

// Check boxes and plain text edits bound to fields of the working copy:
// fill sets the controls from the copy, read-back stores them.
class FieldBindings
{
  public:
    using Flag = std::function<bool&(Settings&)>;
    using Text = std::function<std::string&(Settings&)>;

    void Add(QCheckBox* box, Flag field);
    void Add(QLineEdit* edit, Text field);

    void Fill(Settings& cfg) const;
    void ReadBack(Settings& cfg) const;

  private:
    std::vector<std::pair<QCheckBox*, Flag>> flags;
    std::vector<std::pair<QLineEdit*, Text>> texts;
};
