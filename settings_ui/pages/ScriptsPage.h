#pragma once

#include "config/Settings.h"
#include "platform/AnsiString.h"
#include "settings_ui/SettingsPage.h"

#include <array>

class QLineEdit;
class QPushButton;

// "Scripts": the Lua script of each event, a file of the profile's
// "scripts" folder named without folder, and the two timer periods.
class ScriptsPage : public SettingsPage
{
  public:
    static constexpr int kRows = 14;

    struct Row
    {
        const char* caption;
        const char* edit;
        const char* picker;
        const char* editor;
        AnsiString Settings::_Scripts::*setting;
        const char* prefix; // of the names the edit button makes
    };
    static const std::array<Row, kRows>& Rows();

    explicit ScriptsPage(QWidget* parent = nullptr);

    void Fill(Settings& cfg) override;
    bool ReadBack(Settings& cfg) override;

    // The picker of the row of `sender`: a file of the scripts folder.
    void btnSelectedScriptClick(QObject* sender);
    // Creates the row's script when missing (with a new name when the edit
    // is empty) and opens it in a script window of its own, which outlives
    // this window.
    void btnSelectedScriptEditClick(QObject* sender);

    // The profile's scripts folder, without a trailing '/'.
    static AnsiString ScriptsFolder();

    std::array<QLineEdit*, kRows> edits{};
    std::array<QPushButton*, kRows> pickers{};
    std::array<QPushButton*, kRows> editors{};
    QLineEdit* edScriptTimer = nullptr;
    QLineEdit* edScriptTimer2 = nullptr;

  private:
    void openScriptWindow(const AnsiString& path);
    int rowOf(QObject* sender, const std::array<QPushButton*, kRows>& buttons) const;
};
