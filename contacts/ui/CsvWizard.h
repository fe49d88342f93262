#pragma once

#include "contacts/CsvReader.h"
#include "platform/AnsiString.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// The first two pages and the buttons the CSV wizards share: the field
// separator, the reading of the file and its row and column counts. The
// last page and what "Finish" does belong to each wizard.
class CsvWizard : public QDialog
{
  public:
    CsvWizard(QWidget* parent, const char* name, const char* caption);

    void UpdateButtons();
    void btnNextClick();
    void btnPrevClick();
    void lblInfo2Click();
    int Page() const { return page_; }

    // Controls, by their names.
    QStackedWidget* pcWizard = nullptr;
    QPlainTextEdit* edFieldSeparator = nullptr;
    QLabel* lblInfo2 = nullptr;
    QLineEdit* edColumns = nullptr;
    QLineEdit* edRows = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;

    CsvRows rows;
    AnsiString csvFileName;

  protected:
    // Adds the wizard's last page (after the two shared ones).
    void AddLastPage(QWidget* page);
    // The work of the last pages: page 1's, then "Finish".
    virtual void ReadCsvPageDone() {}
    virtual void Finish() = 0;
    // Goes to page 0 (Start of each wizard).
    void Restart();
    void ShowBox(const std::string& text, int icon, bool plain);
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool ReadCsv();

    int page_ = 0;
};

// A page heading in bold.
QLabel* NewPageHeading(const char* text, QWidget* parent);
