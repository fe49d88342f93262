// The plugin list panel over a real plugin folder scanned by the host.
#include "plugins/PhoneInterface.h"
#include "settings_ui/FormPhones.h"
#include "tests/support/TempDir.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The configuration list is declared before the panel, so it is destroyed after it: the panel
// keeps the pointer given to SetCfg and changes the list through it on each toggle.
class PhonesPanel : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The order matters: folder, files, scan, then SetCfg, so the panel gets its configuration
        // when the host already knows both files.
        std::filesystem::create_directory(dir());
        add("sample.so");
        add("other.so");
        PhoneInterface::EnumerateDlls(dir());
        panel.SetCfg(&conf);
    }
    // The scan is made without an object, so its result outlasts the fixture; scanning a name
    // nobody created keeps this test's files from being the host's last scan.
    void TearDown() override { PhoneInterface::EnumerateDlls(profile.file("none")); }

    std::string dir() const { return profile.file("phone"); }
    void add(const std::string& as)
    {
        // Both names are copies of one built plugin and differ by file name alone. copy_file
        // throws when the target exists, so a name can be added once per folder.
        std::filesystem::copy_file(std::string(VORN_TEST_PLUGIN_DIR) + "/sample.so",
                                   dir() + "/" + as);
        std::filesystem::permissions(dir() + "/" + as, std::filesystem::perms(0755));
    }
    QString cell(int row, int col) const
    {
        // An index outside the model is invalid and its data converts to an empty string, so a
        // wrong row fails a comparison instead of crashing.
        return panel.lvDlls->model()->index(row, col).data().toString();
    }
    void select(int row) { panel.lvDlls->selectRow(row); }

    TempDir profile;
    std::list<PhoneConf> conf;
    TfrmPhones panel;
};

} // namespace

TEST_F(PhonesPanel, ShowsTheFoundFilesInTheHostsOrder)
{
    EXPECT_EQ(panel.objectName(), "frmPhones");
    auto* m = panel.lvDlls->model();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Active");
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "Version");
    EXPECT_EQ(panel.lvDlls->columnWidth(0), 46);
    EXPECT_EQ(panel.lvDlls->columnWidth(1), 150);
    EXPECT_EQ(panel.lvDlls->columnWidth(2), 70);
    // "other.so" was added second but stands first, so rows do not follow the order of creation.
    EXPECT_EQ(cell(0, 1), "other.so");
    EXPECT_EQ(cell(1, 1), "sample.so");
    EXPECT_EQ(cell(0, 0), "no");
    EXPECT_EQ(cell(0, 2), "");
    EXPECT_EQ(panel.lvDlls->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(PhonesPanel, TheButtonAndADoubleClickToggleTheSelectedRow)
{
    // Nothing selected: nothing happens.
    panel.btnToggleActivation->click();
    EXPECT_TRUE(conf.empty());

    select(1);
    panel.btnToggleActivation->click();
    ASSERT_EQ(conf.size(), 1u);
    EXPECT_EQ(conf.front().dllName, "sample.so");
    EXPECT_EQ(cell(1, 0), "yes");

    panel.show();
    // The cell's rectangle is needed for real mouse events, hence the show() before it.
    const QRect r = panel.lvDlls->visualRect(panel.lvDlls->model()->index(1, 1));
    QTest::mouseClick(panel.lvDlls->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(panel.lvDlls->viewport(), Qt::LeftButton, {}, r.center());
    // Switching off removes the entry instead of keeping it with a cleared mark.
    EXPECT_TRUE(conf.empty());
    EXPECT_EQ(cell(1, 0), "no");
}

TEST_F(PhonesPanel, NamesCompareExactlySoAnotherCaseAddsAnEntry)
{
    conf.push_back(PhoneConf{"SAMPLE.so"});
    // The list was changed behind the panel's back, so it is handed over again.
    panel.SetCfg(&conf);
    EXPECT_EQ(cell(1, 0), "no");
    select(1);
    panel.ToggleSelected();
    ASSERT_EQ(conf.size(), 2u);
    EXPECT_EQ(conf.back().dllName, "sample.so");
}

TEST_F(PhonesPanel, RefreshDropsGoneFilesButKeepsTheirEntries)
{
    select(0);
    panel.ToggleSelected();
    std::filesystem::remove(dir() + "/other.so");
    panel.btnRefreshList->click();
    ASSERT_EQ(panel.lvDlls->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), "sample.so");
    // The entry of the removed file stays, so a refresh never edits the configuration here.
    ASSERT_EQ(conf.size(), 1u);
    EXPECT_EQ(conf.front().dllName, "other.so");
}

TEST_F(PhonesPanel, AnEmptyFolderGivesAnEmptyListAndTogglesDoNothing)
{
    std::filesystem::remove(dir() + "/other.so");
    std::filesystem::remove(dir() + "/sample.so");
    panel.RefreshList();
    EXPECT_EQ(panel.lvDlls->model()->rowCount(), 0);
    panel.btnToggleActivation->click();
    EXPECT_TRUE(conf.empty());
}
