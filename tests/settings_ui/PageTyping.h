#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QString>
#include <QTest>

// Replaces an edit's text the way a user does: select all, delete, type.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Clicks a check box on its box: a box stretched across a page takes clicks
// only on its indicator and its text, not in the empty space after them.
inline void ClickCheck(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}
