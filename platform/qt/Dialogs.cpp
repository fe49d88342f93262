/*
 * Shows the program's file, folder, colour, font, message and text dialogs with Qt, behind an
 * interface whose implementation can be swapped. Callers reach it through Dialogs::Get, which
 * gives the installed implementation or else the Qt one. A dialog lives on the stack and runs
 * modally; methods that hand back a choice write it only after acceptance, so a cancelled dialog
 * leaves the caller's values as they were. The file dialogs share prepare and run, and their
 * filters pass through Dialogs_QtFilter first.
 */
#include "platform/Dialogs.h"

#include "platform/qt/ColorPalette.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <vector>

namespace {

QStringList qtFilterList(const std::string& filter)
{
    // An empty filter gives an empty list, not a list with one empty entry; prepare relies on that
    // to leave Qt's own default in place.
    return QString::fromStdString(Dialogs_QtFilter(filter)).split(";;", Qt::SkipEmptyParts);
}

// One file dialog as the request describes it.
void prepare(QFileDialog& dlg, const FileDialogRequest& request)
{
    if (!request.title.empty())
        dlg.setWindowTitle(QString::fromStdString(request.title));
    if (!request.initialDir.empty())
        dlg.setDirectory(QString::fromStdString(request.initialDir));
    if (!request.defaultExt.empty())
        dlg.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    // The filters must be set before one is selected, since setting them selects the first again.
    QStringList filters = qtFilterList(request.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // Filter indexes in a request count from 1: 2 selects filters[1]. Zero or an index past
        // the end keeps the first filter.
        int index = request.filterIndex - 1;
        if (index >= 0 && index < filters.size())
            dlg.selectNameFilter(filters[index]);
    }
    // Selected after the directory is set, so a file name that carries its own path decides where
    // the dialog starts.
    if (!request.fileName.empty())
        dlg.selectFile(QString::fromStdString(request.fileName));
}

// Runs the dialog and takes the first chosen path. False, with path untouched, on cancel or an
// empty selection.
bool run(QFileDialog& dlg, std::string& path)
{
    if (dlg.exec() != QDialog::Accepted)
        return false;
    QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty())
        return false;
    path = chosen.first().toStdString();
    return true;
}

class QtDialogs : public Dialogs
{
  public:
    bool SaveFile(const FileDialogRequest& request, std::string& path) override
    {
        // Receives the chosen filter's index, which this variant drops.
        int filterIndex = 0;
        return SaveFileWithFilter(request, path, filterIndex);
    }

    // Also reports which filter was selected on acceptance, counted from 1 as in the request. On
    // cancel neither path nor filterIndex changes.
    bool SaveFileWithFilter(const FileDialogRequest& request, std::string& path,
                            int& filterIndex) override
    {
        QFileDialog dlg(request.parent);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // The option is the negative of the request's flag: Qt asks before overwriting unless told
        // not to.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        prepare(dlg, request);
        if (!run(dlg, path))
            return false;
        const qsizetype index = dlg.nameFilters().indexOf(dlg.selectedNameFilter());
        // The position in the list turns back into a 1-based index: the second filter gives 2.
        // Without filters, or with a selection not in the list, the request's index is returned.
        filterIndex = index >= 0 ? static_cast<int>(index) + 1 : request.filterIndex;
        return true;
    }

    bool OpenFile(const FileDialogRequest& request, std::string& path) override
    {
        QFileDialog dlg(request.parent);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
        prepare(dlg, request);
        return run(dlg, path);
    }

    // The dialog starts from the colour as displayed, so a system colour is resolved first.
    // Accepting always stores a fixed colour, even when the user changed nothing; only cancelling
    // keeps the system colour.
    bool ChooseColor(QWidget* parent, int32_t& color) override
    {
        QColorDialog dlg(ColorFromStored(color), parent);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        color = StoredFromColor(dlg.selectedColor());
        return true;
    }

    bool ChooseFolder(QWidget* parent, const std::string& caption, const std::string& startDir,
                      std::string& folder) override
    {
        QFileDialog dlg(parent, QString::fromStdString(caption));
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
        if (!startDir.empty())
            dlg.setDirectory(QString::fromStdString(startDir));
        std::string chosen;
        if (!run(dlg, chosen))
            return false;
        // The folder is handed back as an absolute path.
        folder = QFileInfo(QString::fromStdString(chosen)).absoluteFilePath().toStdString();
        return true;
    }

    bool ChooseFont(QWidget* parent, FontChoice& font) override
    {
        QFont start(QString::fromStdString(font.name));
        // QFont refuses sizes of zero or less, so such a size leaves the default one.
        if (font.size > 0)
            start.setPointSize(font.size);
        start.setBold(font.bold);
        start.setItalic(font.italic);
        start.setUnderline(font.underline);
        QFontDialog dlg(start, parent);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        const QFont chosen = dlg.selectedFont();
        font.name = chosen.family().toStdString();
        // Qt gives -1 here for a font sized in pixels; passed in again, that value means the
        // default size.
        font.size = chosen.pointSize();
        font.bold = chosen.bold();
        font.italic = chosen.italic();
        font.underline = chosen.underline();
        return true;
    }

    Answer MessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                      Buttons buttons, Icon icon) override
    {
        QMessageBox box(parent);
        // Plain text keeps Qt from taking angle brackets in a message for markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(text));
        box.setWindowTitle(QString::fromStdString(caption));
        box.setIcon(qtIcon(icon));
        box.setStandardButtons(qtButtons(buttons));
        switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Ok:
            return Answer::Ok;
        default:
            break;
        }
        // Closed without a button: the box's own way out.
        if (buttons == Buttons::YesNo)
            return Answer::No;
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        return Answer::Cancel;
    }

    // Takes the style bits of a Windows message box: bits 0-3 choose the buttons, 4-7 the icon,
    // 8-11 the default button counted from 0. For 0x124 that is Yes and No, a question icon, and
    // No as default. Returns the id of the button pressed.
    int StyledMessageBox(QWidget* parent, const std::string& text, const std::string& caption,
                         unsigned style) override
    {
        QMessageBox box(parent);
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(text));
        box.setWindowTitle(QString::fromStdString(caption));
        box.setIcon(StyledIcon(style));
        const std::vector<StyledButton> buttons = StyledButtons(style & 0x0F);
        // Runs parallel to `buttons`: the same index gives the widget here and its id there. Qt
        // may place the buttons in another order on screen, so positions in the window say
        // nothing.
        std::vector<QAbstractButton*> added;
        for (const StyledButton& b : buttons)
            added.push_back(box.addButton(b.button));
        const unsigned defIndex = (style >> 8) & 0x0F;
        // An index beyond the buttons leaves the choice of default to Qt.
        if (defIndex < added.size())
            box.setDefaultButton(qobject_cast<QPushButton*>(added[defIndex]));
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (size_t i = 0; i < added.size(); i++)
            if (added[i] == clicked)
                return buttons[i].id;
        // No button of ours was clicked: answer Cancel if the box offers it, otherwise its last
        // button, such as No for Yes/No.
        for (const StyledButton& b : buttons)
            if (b.id == kIdCancel)
                return kIdCancel;
        return buttons.back().id;
    }

    // True with an empty value means the user accepted an empty text; a cancel returns false and
    // keeps the old value.
    bool InputQuery(QWidget* parent, const std::string& caption, const std::string& prompt,
                    std::string& value) override
    {
        QInputDialog dlg(parent);
        dlg.setWindowTitle(QString::fromStdString(caption));
        dlg.setLabelText(QString::fromStdString(prompt));
        dlg.setTextValue(QString::fromStdString(value));
        if (dlg.exec() != QDialog::Accepted)
            return false;
        value = dlg.textValue().toStdString();
        return true;
    }

  private:
    struct StyledButton
    {
        QMessageBox::StandardButton button;
        int id;
    };

    // The order matters, as the default button's index counts along it. The result is never empty,
    // because unknown kinds get a single Ok; StyledMessageBox needs that for back().
    static std::vector<StyledButton> StyledButtons(unsigned kind)
    {
        switch (kind) {
        case 1:
            return {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
        case 2:
            return {{QMessageBox::Abort, kIdAbort},
                    {QMessageBox::Retry, kIdRetry},
                    {QMessageBox::Ignore, kIdIgnore}};
        case 3:
            return {{QMessageBox::Yes, kIdYes},
                    {QMessageBox::No, kIdNo},
                    {QMessageBox::Cancel, kIdCancel}};
        case 4:
            return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
        case 5:
            return {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
        default:
            break;
        }
        return {{QMessageBox::Ok, kIdOk}};
    }

    static QMessageBox::Icon StyledIcon(unsigned style)
    {
        // Only the icon bits are compared, so button and default bits in the same style don't
        // disturb the match.
        switch (style & 0xF0) {
        case 0x10:
            return QMessageBox::Critical;
        case 0x20:
            return QMessageBox::Question;
        case 0x30:
            return QMessageBox::Warning;
        case 0x40:
            return QMessageBox::Information;
        default:
            break;
        }
        return QMessageBox::NoIcon;
    }

    static QMessageBox::Icon qtIcon(Icon icon)
    {
        switch (icon) {
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::None:
            break;
        }
        return QMessageBox::NoIcon;
    }

    static QMessageBox::StandardButtons qtButtons(Buttons buttons)
    {
        switch (buttons) {
        case Buttons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case Buttons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case Buttons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case Buttons::Ok:
            break;
        }
        return QMessageBox::Ok;
    }
};

// The replacement set by Install, or null for the Qt dialogs. It is not owned: whoever installs an
// object keeps it alive while it is installed and deletes it.
Dialogs* installed = nullptr;

// Splits at every `sep`.
std::vector<std::string> splitBars(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = s.find(sep, start);
        // Empty parts are kept, so "a||b" gives three parts and an empty string gives one.
        // Dialogs_QtFilter depends on this to keep descriptions and patterns in step.
        parts.push_back(
            s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Strips spaces only, not tabs or line ends; a string of nothing but spaces becomes empty.
std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

} // namespace

Dialogs& Dialogs::Get()
{
    static QtDialogs qt;
    return installed ? *installed : qt;
}

// Returns the previous replacement, so a caller can put it back afterwards. Null brings the Qt
// dialogs back.
Dialogs* Dialogs::Install(Dialogs* dialogs)
{
    Dialogs* previous = installed;
    installed = dialogs;
    return previous;
}

// Turns a bar-separated filter into Qt's form: "Text (*.txt)|*.txt; *.log|All|*.*" becomes "Text
// (*.txt *.log);;All (*)".
std::string Dialogs_QtFilter(const std::string& filter)
{
    std::string out;
    if (filter.empty())
        return out;
    std::vector<std::string> parts = splitBars(filter, '|');
    // Descriptions stand at even positions, their patterns right after them. A last description
    // without patterns matches every file.
    for (size_t i = 0; i < parts.size(); i += 2) {
        std::string description = trimmed(parts[i]);
        std::string patterns;
        if (i + 1 < parts.size()) {
            for (const std::string& p : splitBars(parts[i + 1], ';')) {
                std::string pattern = trimmed(p);
                if (pattern.empty())
                    continue;
                // As a glob, "*.*" demands a dot and would hide files without an extension.
                if (pattern == "*.*")
                    pattern = "*";
                if (!patterns.empty())
                    patterns += ' ';
                patterns += pattern;
            }
        }
        if (patterns.empty())
            patterns = "*";
        // Qt takes the patterns from the last parentheses: a description that
        // already lists them loses that list for the real one.
        if (!description.empty() && description.back() == ')') {
            // Only the last pair of parentheses goes, so "Data (old) (*.dat)" keeps "Data (old)".
            size_t open = description.rfind('(');
            if (open != std::string::npos)
                description = trimmed(description.substr(0, open));
        }
        if (!out.empty())
            out += ";;";
        out += description + " (" + patterns + ")";
    }
    return out;
}
