/*
 * Gives tests a shown script window whose run callback records what it was handed and then runs
 * the script for real. SetUp resets the settings and installs the callback before it creates the
 * window. Callback and window both rely on the fixture, so TearDown deletes the window first, then
 * removes the callback and resets the settings again. The helpers type, drop files and read the
 * recent menu as a user would.
 */
#pragma once

#include "config/Settings.h"
#include "editor/FormTextEditor.h"
#include "editor/ScEdit.h"
#include "scripting/ScriptExec.h"
#include "scripting/ui/FormLuaScript.h"
#include "tests/support/FakeDialogs.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// One script window on fresh settings, the dialogs answered by a fake and
// real script runs behind Execute.
class ScriptWindowTest : public ::testing::Test
{
  protected:
    struct Run
    {
        int srcType;
        int srcId;
        std::string text;
    };

    void SetUp() override
    {
        appSettings = Settings();
        TfrmLuaScript::SetCallbackRunScript([this](int srcType, int srcId, const AnsiString& script,
                                                   bool* breakRequest, bool* handled) {
            runs.push_back({srcType, srcId, script});
            // Sampled before the script starts, because after the run the button may have changed
            // again. The member starts as true, so a test that expects false also fails when no
            // run took place.
            executeEnabledDuringRun = window->btnExecute->isEnabled();
            ScriptExec exec(static_cast<ScriptSource>(srcType), srcId, breakRequest, handled,
                            nullptr);
            exec.Run(script.c_str());
        });
        window = new TfrmLuaScript();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override
    {
        // The QPointer is null if the window is already gone, and deleting null does nothing.
        delete window.data();
        // Carries out pending deleteLater calls now, so that no leftover object lives on into the
        // next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The callback captured `this`, which ends with the test.
        TfrmLuaScript::SetCallbackRunScript(nullptr);
        appSettings = Settings();
    }

    TScEdit* edit() const { return window->editor->Edit(); }
    std::string caption() const { return window->windowTitle().toStdString(); }
    void type(const char* text) { QTest::keyClicks(edit(), text); }

    // A file in the temporary folder, written with `bytes`.
    std::string file(const std::string& name, const std::string& bytes = "print(1)\n")
    {
        const std::string path = dir.file(name);
        // EXPECT, since ASSERT needs a function that returns void.
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }

    // Files dragged from the desktop and dropped on `target`.
    static void drop(QWidget* target, const std::vector<std::string>& paths)
    {
        // May live on the stack: the events keep only a pointer to it, and sendEvent returns after
        // they are handled.
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& p : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        data.setUrls(urls);
        const QPoint at(10, 10);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // In a real drag a drop follows only an accepted enter. A failure here leaves `drop`,
        // while the calling test goes on.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    }

    // The texts of the Open Recent menu, top down ("-" for a separator).
    std::vector<std::string> recentMenu() const
    {
        std::vector<std::string> items;
        for (QAction* a : window->miOpenRecent->actions())
            items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return items;
    }

    // Finds the first entry whose text matches exactly, or gives null, which the caller has to
    // check before triggering it.
    QAction* recentItem(const std::string& text) const
    {
        for (QAction* a : window->miOpenRecent->actions())
            if (a->text().toStdString() == text)
                return a;
        return nullptr;
    }

    // The save question and the overwrite question, as styled boxes.
    static constexpr unsigned kSaveQuestion = 0x3 | 0x20 | 0x200;
    static constexpr unsigned kOverwriteQuestion = 0x4 | 0x30 | 0x100;

    TempDir dir;
    FakeDialogs dialogs;
    // Becomes null by itself when the window is destroyed, so a test can see that closing deleted
    // it.
    QPointer<TfrmLuaScript> window;
    std::vector<Run> runs;
    bool executeEnabledDuringRun = true;
};
