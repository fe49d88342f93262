#pragma once

#include "buttons/ui/FormButtonEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

// Runs `act` on the editor once its modal loop has started. An editor that
// `act` left open is cancelled, so a test never waits for a user.
inline void WhileEditorOpen(TfrmButtonEdit* editor, std::function<void(TfrmButtonEdit&)> act)
{
    QTimer::singleShot(0, editor, [editor, act] {
        act(*editor);
        if (editor->isVisible())
            editor->reject();
    });
}

// A choice in a drop-down list as the user makes it.
inline void Choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Replaces the edit's text by typing.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}
