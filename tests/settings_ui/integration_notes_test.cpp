// The Integration page's notes under the protocol button say what the button
// does on this desktop, not what it would do in a registry.

#include "settings_ui/pages/IntegrationPage.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(IntegrationPageNotes, NameTheDesktopEntryAndNoRights)
{
    IntegrationPage page;
    QString notes;
    for (const QLabel* label : page.findChildren<QLabel*>())
        notes += label->text() + "\n";
    EXPECT_FALSE(notes.contains("HKEY_CLASSES_ROOT")) << notes.toStdString();
    EXPECT_FALSE(notes.contains("requires administrator rights")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("vorn-<protocol name>.desktop")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("no administrator rights needed")) << notes.toStdString();
}

} // namespace
