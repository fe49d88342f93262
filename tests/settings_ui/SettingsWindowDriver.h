#pragma once

#include "config/Settings.h"
#include "settings_ui/FormSettings.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FakeDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// The real settings window, opened without blocking, driven as a user
// would: tree clicks, typing into edits, the Apply button. The global
// settings are put back after each test.
class SettingsWindowTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { AlsaTestConfig::Install(); }
    void SetUp() override { saved = appSettings; }
    void TearDown() override
    {
        if (window.isVisible())
            window.reject();
        appSettings = saved;
    }

    void open()
    {
        window.open();
        ASSERT_TRUE(window.isVisible());
    }
    void select(const QString& text)
    {
        const auto found =
            window.tvSelector->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        window.tvSelector->setCurrentItem(found.front());
    }
    template <class T> T* child(const char* name)
    {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Replaces the edit's text by typing (empty text: the text deleted).
    void type(const char* name, const QString& text)
    {
        QLineEdit* edit = child<QLineEdit>(name);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
        ASSERT_EQ(edit->text(), text) << name;
    }
    // Types lines into a multi-line edit, Enter between them.
    void typeLines(const char* name, const QStringList& lines)
    {
        QPlainTextEdit* memo = child<QPlainTextEdit>(name);
        ASSERT_NE(memo, nullptr);
        memo->setFocus();
        memo->selectAll();
        QTest::keyClick(memo, Qt::Key_Delete);
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, lines[i]);
        }
    }
    void apply() { QTest::mouseClick(window.btnApply, Qt::LeftButton); }
    void click(const char* name)
    {
        QPushButton* b = child<QPushButton>(name);
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    Settings saved;
    FakeDialogs dialogs;
    TfrmSettings window;
};
