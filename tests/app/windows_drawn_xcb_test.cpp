// Every window of the program as the X server draws it, with the fonts
// installed: opened at its default size, each page and tab in turn, nothing
// may be cut or squeezed (tests/app/DrawnLayout.h says what is looked at).
// A PNG of every state goes to window-shots/ beside the test programs, for
// a person to look at.
#include "app/FormAbout.h"
#include "app/FormLog.h"
#include "app/FormMessage.h"
#include "app/FormTrayNotifier.h"
#include "app/Globals.h"
#include "app/SimpleMessages.h"
#include "buttons/ui/FormButtonEdit.h"
#include "contacts/ui/CsvWizard.h"
#include "contacts/ui/FormContactCsvImport.h"
#include "contacts/ui/FormContactEditor.h"
#include "contacts/ui/FormContactPopup.h"
#include "contacts/ui/FormContactsCsvImport.h"
#include "scripting/ui/FormLuaScript.h"
#include "settings_ui/FormSettings.h"
#include "settings_ui/FormSettingsPatch.h"
#include "settings_ui/FormTroubleshooting.h"
#include "settings_ui/Troubleshooting.h"
#include "tests/app/DrawnLayout.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/NamedChild.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// One state of a window: a name for its picture and what brings it about.
struct State
{
    std::string name;
    std::function<void()> select;
};

struct Opened
{
    QWidget* window = nullptr;
    // Empty: the window as opened is its only state (its tabs aside).
    std::vector<State> states;
};

class WindowsDrawn;

struct WindowCase
{
    const char* name;
    std::function<Opened(WindowsDrawn&)> open;
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kShotFolder = QStringLiteral(VORN_TEST_BINARY_DIR "/window-shots");

QString ShotName(const std::string& text)
{
    QString name = QString::fromStdString(text);
    for (QChar& c : name) {
        if (c.unicode() > 127 || (!c.isLetterOrNumber() && c != '-' && c != '_'))
            c = '_';
    }
    return name;
}

// Layouts are redone from posted events: deliver them before looking.
void Settle()
{
    for (int i = 0; i < 3; i++) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class WindowsDrawn : public MainWindowTest, public ::testing::WithParamInterface<WindowCase>
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(WriteFileBytes(
            Paths::GetContactsFile(),
            "{ \"Contacts\" : [ { \"description\" : \"Ann Example\", \"uri\" : \"100\", "
            "\"company\" : \"Example Ltd\", \"note\" : \"Calls on Mondays\" }, "
            "{ \"description\" : \"Bob Sample\", \"uri\" : \"sip:200@pbx.example\" } ] }"));
        HotKeyConf key;
        key.keyCode = "A key";
        key.modifiers = HotKeyConf::MOD_CTRL | HotKeyConf::MOD_ALT;
        key.action.type = HotKeyConf::Action::TYPE_ANSWER;
        appSettings.hotkeyConf = {key, key};
        create();
        history.Clear();
        for (int i = 0; i < 3; i++) {
            History::Entry call;
            call.timestamp = {2026, 12, 19, static_cast<int16_t>(15 + i), 4, 59, 0};
            call.uri = "sip:" + std::to_string(300 + i) + "@pbx.example";
            call.peerName = "Carol Caller";
            call.incoming = i % 2 == 0;
            call.time = i * 65;
            history.AddEntry(call);
        }
    }
    void TearDown() override
    {
        for (const QPointer<QWidget>& w : owned)
            delete w.data();
        SimpleMessages::CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        history.Clear();
        MainWindowTest::TearDown();
    }

    // Pictures and faults of the window as it is now, then of every other
    // tab of each tab widget in sight (each widget once).
    void Visit(QWidget* window, const std::string& name, std::set<QTabWidget*>& visited)
    {
        Settle();
        for (const std::string& fault : DrawnLayoutFaults(window))
            faults.push_back("[" + name + "] " + fault);
        EXPECT_TRUE(SaveWindowShot(window, kShotFolder, ShotName(name))) << name;
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible() || !visited.insert(tabs).second)
                continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); i++) {
                if (i == shown)
                    continue;
                tabs->setCurrentIndex(i);
                Visit(window, name + "-" + tabs->tabText(i).remove('&').toStdString(), visited);
            }
            tabs->setCurrentIndex(shown);
        }
    }

  public:
    QWidget* Own(QWidget* w)
    {
        owned.push_back(w);
        return w;
    }
    Contacts::Entry entry;
    std::vector<QPointer<QWidget>> owned;
    std::vector<std::string> faults;
};

Opened Shown(QWidget* w, std::vector<State> states = {})
{
    w->show();
    return {w, std::move(states)};
}

Opened MainWindow(bool speedDial)
{
    frmMain->show();
    frmMain->ShowSpeedDialPanel(speedDial);
    return {frmMain, {}};
}

// Each page of a wizard's page stack.
std::vector<State> WizardPages(CsvWizard* wizard)
{
    std::vector<State> states;
    for (int i = 0; i < wizard->pcWizard->count(); i++)
        states.push_back(
            {"page" + std::to_string(i), [wizard, i] { wizard->pcWizard->setCurrentIndex(i); }});
    return states;
}

Opened ContactEditor(WindowsDrawn& t)
{
    t.entry.description = "Ann Example";
    t.entry.company = "Example Ltd";
    t.entry.uri = "100";
    t.entry.note = "Calls on Mondays";
    frmContactEditor->Open(t.entry, false, nullptr);
    return {frmContactEditor.get(), {}};
}

Opened NotePopup(WindowsDrawn& t)
{
    t.entry.description = "Ann Example";
    t.entry.note = "Calls on Mondays";
    frmContactPopup->SetData(&t.entry, false);
    return Shown(frmContactPopup.get());
}

Opened ButtonEditor()
{
    frmButtonEdit->LoadControls();
    std::vector<State> states;
    for (int i = 0; i < frmButtonEdit->cbType->count(); i++)
        states.push_back({frmButtonEdit->cbType->itemText(i).toStdString(), [i] {
                              // As the user picks it: the list's choice shows the type's controls.
                              frmButtonEdit->cbType->setCurrentIndex(i);
                              frmButtonEdit->cbTypeChange();
                          }});
    return Shown(frmButtonEdit.get(), std::move(states));
}

// The checks of the settings as they are, and two findings for sure.
Opened Troubleshooting()
{
    Troubleshooting::Perform();
    Troubleshooting::AddItem(10, "extra detail");
    Troubleshooting::AddItem(42, "");
    return Shown(frmTroubleshooting.get());
}

Opened TrayNotifier()
{
    frmTrayNotifier->SetData("Ann Example", "sip:100@pbx.example", true);
    frmTrayNotifier->ShowNotifier();
    return {frmTrayNotifier.get(), {}};
}

// Every node of the tree, in tree order.
Opened SettingsWindow()
{
    std::vector<State> states;
    for (QTreeWidgetItemIterator it(frmSettings->tvSelector); *it; ++it) {
        QTreeWidgetItem* node = *it;
        states.push_back({node->text(0).toStdString(),
                          [node] { frmSettings->tvSelector->setCurrentItem(node); }});
        if (node->text(0) == "Audio I/O") {
            // With a wave file as input the page shows the file box instead
            // of the device list.
            states.push_back({"Audio I/O-wave file", [node] {
                                  frmSettings->tvSelector->setCurrentItem(node);
                                  auto* input =
                                      frmSettings->findChild<QComboBox*>("cbSoundInputMod");
                                  input->setCurrentIndex(input->findText("Wave file"));
                              }});
        }
    }
    return Shown(frmSettings.get(), std::move(states));
}

const WindowCase kWindows[] = {
    {"Main", [](WindowsDrawn&) { return MainWindow(false); }},
    {"MainWithSpeedDial", [](WindowsDrawn&) { return MainWindow(true); }},
    {"Log", [](WindowsDrawn&) { return Shown(frmLog); }},
    {"About", [](WindowsDrawn&) { return Shown(frmAbout.get()); }},
    {"ContactEditor", ContactEditor},
    {"NotePopup", NotePopup},
    {"ContactsCsvImport",
     [](WindowsDrawn&) {
         return Shown(frmContactsCsvImport.get(), WizardPages(frmContactsCsvImport.get()));
     }},
    {"ContactCsvImport",
     [](WindowsDrawn&) {
         return Shown(frmContactCsvImport.get(), WizardPages(frmContactCsvImport.get()));
     }},
    {"ButtonEditor", [](WindowsDrawn&) { return ButtonEditor(); }},
    {"Message", [](WindowsDrawn& t) { return Shown(t.Own(new TfrmMessage())); }},
    {"Script", [](WindowsDrawn& t) { return Shown(t.Own(new TfrmLuaScript())); }},
    {"SettingsPatch", [](WindowsDrawn&) { return Shown(frmSettingsPatch.get()); }},
    {"Troubleshooting", [](WindowsDrawn&) { return Troubleshooting(); }},
    {"TrayNotifier", [](WindowsDrawn&) { return TrayNotifier(); }},
    {"Settings", [](WindowsDrawn&) { return SettingsWindow(); }},
};

TEST_P(WindowsDrawn, NothingCutOrSqueezed)
{
    const WindowCase& c = GetParam();
    Opened opened = c.open(*this);
    ASSERT_NE(opened.window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened.window)) << c.name;
    if (opened.states.empty())
        opened.states.push_back({"", [] {}});
    std::set<QTabWidget*> visited;
    for (const State& s : opened.states) {
        s.select();
        Visit(opened.window, s.name.empty() ? c.name : std::string(c.name) + "-" + s.name, visited);
        // A tab widget on one state's page is looked at on every state.
        visited.clear();
    }
    std::string all;
    for (const std::string& f : faults)
        all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, pictures in "
                                << kShotFolder.toStdString() << ":\n"
                                << all;
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsDrawn, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::string(info.param.name);
                         });

// The main window is as narrow as its phone panel. Its menus, each one,
// are in sight as drawn: inside the window, above the client area, none
// behind a menu bar's extension button; the client area keeps the height
// it has under one row of menus, the window grows by the rest.
struct MenuCase
{
    const char* name;
    bool speedDial;
    int scalingPct;
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::string> MenuFaults(TfrmMain* w)
{
    std::vector<std::string> faults;
    const QList<QMenuBar*> bars = w->findChildren<QMenuBar*>();
    for (const char* menuName : {"miFile", "miView", "miSettings", "miTools", "miHelp"}) {
        QMenu* menu = child<QMenu>(w, menuName);
        const std::string name = menu->objectName().toStdString();
        QMenuBar* shownIn = nullptr;
        for (QMenuBar* bar : bars) {
            if (bar->isVisible() && bar->actions().contains(menu->menuAction()))
                shownIn = bar;
        }
        if (!shownIn) {
            faults.push_back(name + ": in no menu bar in sight");
            continue;
        }
        const QRect item = shownIn->actionGeometry(menu->menuAction());
        const QRect inWindow(shownIn->mapTo(w, item.topLeft()), item.size());
        if (item.isEmpty() || !w->rect().contains(inWindow))
            faults.push_back(name + ": not within the window");
        if (inWindow.bottom() >= w->centralWidget()->geometry().top())
            faults.push_back(name + ": over the client area");
    }
    for (QMenuBar* bar : bars) {
        for (QToolButton* more : bar->findChildren<QToolButton*>("qt_menubar_ext_button")) {
            if (more->isVisible())
                faults.push_back(bar->objectName().toStdString() +
                                 ": menus behind the extension button");
        }
    }
    return faults;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

class MainMenuDrawn : public MainWindowTest, public ::testing::WithParamInterface<MenuCase>
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        const MenuCase& c = GetParam();
        appSettings.gui.scalingPct = c.scalingPct;
        create();
        frmMain->show();
        frmMain->ShowSpeedDialPanel(c.speedDial);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
        Settle();
    }
    // The window's height as the settings give it.
    static int appHeight()
    {
        return static_cast<int>(std::floor(appSettings.frmMain.AppHeight * frmMain->Scale() + 0.5));
    }
};

TEST_P(MainMenuDrawn, EveryMenuInSightAndTheClientAreaKeepsItsHeight)
{
    const MenuCase& c = GetParam();
    const std::vector<std::string> faults = MenuFaults(frmMain);
    EXPECT_TRUE(faults.empty()) << Lines(faults);
    EXPECT_TRUE(SaveWindowShot(frmMain, kShotFolder, QString("MainMenu-") + c.name));

    // One row of menus as a plain menu bar of the window draws it.
    QMenuBar oneRow(frmMain);
    oneRow.setNativeMenuBar(false);
    oneRow.addMenu("Programa");
    EXPECT_EQ(frmMain->centralWidget()->height(),
              appHeight() - oneRow.sizeHint().height() -
                  child<QStatusBar>(frmMain, "StatusBar")->height());

    // Each menu opens from its row.
    for (const char* name : {"miFile", "miView", "miTools", "miHelp"}) {
        QMenu* menu = child<QMenu>(frmMain, name);
        QMenuBar* bar = nullptr;
        for (QMenuBar* b : frmMain->findChildren<QMenuBar*>())
            if (b->isVisible() && b->actions().contains(menu->menuAction()))
                bar = b;
        ASSERT_NE(bar, nullptr) << menu->objectName().toStdString();
        const QPoint item = bar->actionGeometry(menu->menuAction()).center();
        QTest::mouseClick(bar, Qt::LeftButton, {}, item);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000))
            << menu->objectName().toStdString();
        menu->hide();
        Settle();
    }
}

// Hidden, the menu takes all its rows away; shown again, all come back and
// the window is as it was.
TEST_P(MainMenuDrawn, HiddenMenuHidesEveryRow)
{
    const QSize shown = frmMain->size();
    frmMain->OnMainMenuShow(false);
    Settle();
    for (QMenuBar* bar : frmMain->findChildren<QMenuBar*>())
        EXPECT_FALSE(bar->isVisible()) << bar->objectName().toStdString();
    EXPECT_EQ(frmMain->height(), appHeight());
    frmMain->OnMainMenuShow(true);
    Settle();
    const std::vector<std::string> faults = MenuFaults(frmMain);
    EXPECT_TRUE(faults.empty()) << Lines(faults);
    EXPECT_EQ(frmMain->size(), shown);
}

const MenuCase kMenuCases[] = {
    {"Narrow", false, 100},
    {"WithSpeedDial", true, 100},
    {"Scaled", false, 150},
};

INSTANTIATE_TEST_SUITE_P(Menus, MainMenuDrawn, ::testing::ValuesIn(kMenuCases),
                         [](const ::testing::TestParamInfo<MenuCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
