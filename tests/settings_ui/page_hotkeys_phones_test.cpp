// The Hotkeys and Phones pages host their panels on the working copy's
// lists, which the panels edit in place.
#include "config/Settings.h"
#include "settings_ui/FormHotkeys.h"
#include "settings_ui/FormPhones.h"
#include "settings_ui/pages/HotkeysPage.h"
#include "settings_ui/pages/PhonesPage.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each page is filled from a Settings object and must then hold a panel parented to it, working on
// that object's own list. ReadBack has to succeed and leave the number of entries as it was.
TEST(HotkeysPage, PanelEditsTheCopysList)
{
    Settings cfg;
    HotkeysPage page;
    EXPECT_EQ("tsHotkeys", page.objectName());
    page.Fill(cfg);
    ASSERT_NE(nullptr, page.frmHotkeys);
    EXPECT_EQ(page.frmHotkeys->parentWidget(), &page);
    EXPECT_EQ(0u, page.frmHotkeys->Panels().size());
    Settings other;
    other.hotkeyConf.emplace_back();
    // This second Settings holds one default hotkey, so the panel count must go from 0 to 1. A
    // page still bound to the first list would go on showing 0.
    page.Fill(other);
    EXPECT_EQ(1u, page.frmHotkeys->Panels().size()) << "bound anew at every fill";
    EXPECT_TRUE(page.ReadBack(other));
    EXPECT_EQ(1u, other.hotkeyConf.size());
}

TEST(PhonesPage, PanelEditsTheCopysList)
{
    Settings cfg;
    cfg.phoneConf.push_back(PhoneConf{"gone.so"});
    PhonesPage page;
    EXPECT_EQ("tsPhones", page.objectName());
    page.Fill(cfg);
    ASSERT_NE(nullptr, page.frmPhones);
    EXPECT_EQ(page.frmPhones->parentWidget(), &page);
    EXPECT_TRUE(page.ReadBack(cfg));
    ASSERT_EQ(1u, cfg.phoneConf.size());
    EXPECT_EQ("gone.so", cfg.phoneConf.front().dllName);
}

} // namespace
