// What the tray icon hands to the desktop's tray as its tooltip: tray hosts
// take a text that looks like markup for rich text, so such a hint goes out
// as markup that shows it unchanged. Qt's own rich-text engine reads it back.
#include <gtest/gtest.h>

#include <QTextDocument>

#include "app/TrayIcon.h"

namespace {

QString asShown(const QString& tip)
{
    QTextDocument doc;
    if (Qt::mightBeRichText(tip))
        doc.setHtml(tip);
    else
        doc.setPlainText(tip);
    return doc.toPlainText();
}

TEST(TrayToolTip, PeersTextsShowAsTheyCame)
{
    const char* const hints[] = {
        "Registered 8713@127.0.0.1",
        "<b>x</b>",
        "Error registering 8713@127.0.0.1 (403 <i>Forbidden</i>)",
        "Registered\r\n<img src=\"/etc/passwd\">&amp;",
        "a < b & c > d",
    };
    for (const char* hint : hints) {
        const QString tip = TrayIcon::ShownToolTip(hint);
        EXPECT_EQ(asShown(tip).toStdString(), QString(hint).remove('\r').toStdString()) << hint;
        // A text without markup goes out as it is.
        if (!Qt::mightBeRichText(hint)) {
            EXPECT_EQ(tip, QString(hint));
        }
    }
}

} // namespace
