/*
 * Builds the About dialog and answers clicks on its link labels. The constructor fills a grid from
 * top to bottom with the icon, title and version, then the name and value rows, the licence memo
 * and the home page line. Labels made by link() get the dialog as their event filter, so a left
 * button release on one reaches eventFilter, which compares the label with the members and calls
 * the matching click method. Those methods open their target through openUrl, which the
 * constructor sets before it makes the first label. The two static methods only compose text and
 * need no dialog.
 */
#include "app/FormAbout.h"

#include "app/Application.h"
#include "config/Paths.h"
#include "config/Utilities.h"
#include "vorn_build.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstring>

FormSlot<TfrmAbout> frmAbout;

namespace {

// Both pointers refer to string literals, so an entry owns nothing and stays valid for the whole
// run.
struct Licence
{
    const char* library;
    const char* text;
};

// The libraries this build links, with the terms they are distributed under.
const Licence kLicences[] = {
    {"libre and librem (SIP stack, media library)",
     "Copyright (C) 2010 - 2022 Alfred E. Heggestad, Creytiv.com and the libre/librem "
     "contributors.\n"
     "Redistribution and use in source and binary forms, with or without modification, are "
     "permitted\n"
     "provided that the conditions of the 3-clause BSD licence are met: source code keeps the "
     "copyright\n"
     "notice, this list of conditions and the disclaimer; binary forms reproduce them in the "
     "documentation;\n"
     "the names of the copyright holders may not be used to promote derived products without "
     "permission.\n"
     "THIS SOFTWARE IS PROVIDED \"AS IS\" WITHOUT ANY WARRANTY."},
    {"Qt 6", "Copyright (C) The Qt Company Ltd. and other contributors.\n"
             "Used under the GNU Lesser General Public License version 3 (LGPL-3.0). The Qt "
             "libraries are linked\n"
             "dynamically and may be replaced by the user with modified versions."},
    {"PortAudio", "Copyright (c) 1999-2011 Ross Bencina and Phil Burk.\n"
                  "Permission is hereby granted, free of charge, to any person obtaining a copy of "
                  "this software, to deal\n"
                  "in the Software without restriction (MIT licence), provided the copyright and "
                  "permission notices are\n"
                  "included. THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND."},
    {"speex and speexdsp",
     "Copyright 2002-2008 Xiph.org Foundation, Jean-Marc Valin and other contributors.\n"
     "Distributed under the 3-clause BSD licence. THIS SOFTWARE IS PROVIDED \"AS IS\"."},
    {"GSM 06.10", "Copyright 1992, 1993, 1994 by Jutta Degener and Carsten Bormann, Technische "
                  "Universitaet Berlin.\n"
                  "Any use of this software is permitted provided that this notice is not removed "
                  "and that neither the\n"
                  "authors nor the Technische Universitaet Berlin are deemed to have made any "
                  "representations as to the\n"
                  "suitability of this software for any purpose nor are held responsible for any "
                  "defects of this software."},
    {"spandsp (G.726)", "Copyright (C) 2003-2009 Steve Underwood.\n"
                        "Used under the GNU Lesser General Public License version 2.1 (LGPL-2.1), "
                        "linked dynamically."},
    {"WebRTC audio processing",
     "Copyright (c) 2011, The WebRTC project authors.\n"
     "Distributed under the 3-clause BSD licence. THIS SOFTWARE IS PROVIDED \"AS IS\"."},
    {"Lua", "Copyright (C) 1994-2020 Lua.org, PUC-Rio.\n"
            "MIT licence: permission is granted, free of charge, to deal in the Software without "
            "restriction,\n"
            "provided the copyright and permission notices are included. PROVIDED \"AS IS\", "
            "WITHOUT WARRANTY."},
    {"Expat XML parser",
     "Copyright (c) 1998-2000 Thai Open Source Software Center Ltd and Clark Cooper;\n"
     "Copyright (c) 2001-2022 Expat maintainers.\n"
     "MIT licence: permission is granted, free of charge, to deal in the Software without "
     "restriction,\n"
     "provided the copyright and permission notices are included. PROVIDED \"AS IS\", WITHOUT "
     "WARRANTY."},
    {"QScintilla",
     "Copyright (c) Riverbank Computing Limited; Scintilla Copyright 1998-2021 by Neil Hodgson.\n"
     "QScintilla is used under the GNU General Public License version 3 (GPL-3.0)."},
    {"jsoncpp",
     "Copyright (c) 2007-2010 Baptiste Lepilleur and The JsonCpp Authors.\n"
     "MIT licence (or public domain where recognised). PROVIDED \"AS IS\", WITHOUT WARRANTY."},
    {"Opus", "Copyright 2001-2011 Xiph.Org, Skype Limited, Octasic, Jean-Marc Valin, Timothy B. "
             "Terriberry,\n"
             "CSIRO, Gregory Maxwell, Mark Borgerding, Erik de Castro Lopo.\n"
             "Distributed under the 3-clause BSD licence. THIS SOFTWARE IS PROVIDED \"AS IS\"."},
    {"ALSA library and Xlib",
     "alsa-lib: Copyright (c) by Jaroslav Kysela and others, LGPL-2.1, linked dynamically.\n"
     "Xlib: Copyright The Open Group and others, MIT/X11 licence."},
};

// The label is styled as a link but holds ordinary text, so Qt emits no link signal for it. Clicks
// work only because `filter` sees the label's events; a further link also needs its own branch in
// eventFilter. The caller sets the caption.
QLabel* link(QWidget* parent, const char* name, QObject* filter)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet("color: blue; text-decoration: underline;");
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(filter);
    return label;
}

// The fixed text format keeps Qt from guessing: a title or version holding angle brackets is shown
// literally instead of being read as markup.
QLabel* plain(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Expects `date` in the form of __DATE__, where the day starts at index 4. "Dec  9 2026" and
// "08:05:00" become "Dec 09 2026, 08:05:00", while "Dec 19 2026" keeps its day.
AnsiString TfrmAbout::BuildTimestamp(const char* date, const char* time)
{
    // The compiler pads a one-digit day with a space: "Dec  9 2026".
    AnsiString day = date;
    // The length test comes first so that index 4 is not read from a shorter text, which passes
    // through unchanged.
    if (day.size() >= 6 && day[4] == ' ')
        day[4] = '0';
    return day + ", " + time;
}

AnsiString TfrmAbout::LicenceTexts()
{
    AnsiString out;
    for (const Licence& l : kLicences) {
        // One "=" per byte of the name, so the frame is as wide as an ASCII heading: "Lua" gives
        // "===", "Lua", "===", then its text and an empty line.
        const AnsiString rule(std::strlen(l.library), '=');
        out += rule + "\n" + l.library + "\n" + rule + "\n" + l.text + "\n\n";
    }
    return out;
}

// The widgets get a Qt parent when they are made, so the dialog deletes them and the member
// pointers own nothing.
TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmAbout");
    setWindowTitle("About");
    resize(537, 378);
    // Whoever replaces this must leave something callable, since the click methods call it without
    // a test and an empty std::function throws.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* grid = new QGridLayout(panel);
    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setFixedSize(48, 49);
    // An icon may supply a pixmap smaller than asked for; scaling makes it fill the fixed label
    // all the same.
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(Application::Icon().pixmap(48, 48));
    // Spans rows 0 and 1, beside the title and the version.
    grid->addWidget(ProgramIcon, 0, 0, 2, 1);

    ProductName = plain(panel, "ProductName", QString::fromStdString(Application::Title()));
    // Works on a copy of the label's own font, so that only the weight changes and the family and
    // size stay.
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    grid->addWidget(ProductName, 0, 1, 1, 2);
    lblVersion = plain(panel, "lblVersion",
                       QString::fromStdString(GetFileVersion(Paths::GetExecutablePath())));
    grid->addWidget(lblVersion, 1, 1, 1, 2);
    lblBuilt = plain(panel, "lblBuilt", "Built");
    // Both macros are expanded when this source file is compiled, and the text is fixed from then
    // on.
    lblBuildTimestamp = plain(panel, "lblBuildTimestamp",
                              QString::fromStdString(BuildTimestamp(__DATE__, __TIME__)));
    lblMemoryCheck = plain(panel, "lblMemoryCheck", "Memory checking");
    lblMemoryCheckValue = plain(panel, "lblMemoryCheckValue", "NO");
    lblDebugBuild = plain(panel, "lblDebugBuild", "Debug build");
    lblDebugBuildValue = plain(panel, "lblDebugBuildValue", "NO");
    lblLocation = plain(panel, "lblLocation", "Location");
    lblExeLocation = link(panel, "lblExeLocation", this);
    lblExeLocation->setText(QString::fromStdString(Paths::GetExecutablePath()));
    lblProfileDir = plain(panel, "lblProfileDir", "Profile dir");
    lblProfileDirLocation = link(panel, "lblProfileDirLocation", this);
    lblProfileDirLocation->setText(QString::fromStdString(Paths::GetProfileDir()));
    const std::pair<QLabel*, QLabel*> rows[] = {{lblBuilt, lblBuildTimestamp},
                                                {lblMemoryCheck, lblMemoryCheckValue},
                                                {lblDebugBuild, lblDebugBuildValue},
                                                {lblLocation, lblExeLocation},
                                                {lblProfileDir, lblProfileDirLocation}};
    // Rows 0 and 1 are taken by the title and version. The five pairs fill rows 2 to 6, which
    // leaves row 7 for the memo and row 8 for the home page line; a pair added above moves both
    // down by itself.
    int row = 2;
    for (auto [name, value] : rows) {
        grid->addWidget(name, row, 1);
        grid->addWidget(value, row, 2);
        row++;
    }

    Memo = new QPlainTextEdit(panel);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setStyleSheet("background-color: #c0c0c0;");
    Memo->setPlainText(QString::fromStdString(LicenceTexts()));
    grid->addWidget(Memo, row++, 0, 1, 3);

    auto* info = new QHBoxLayout;
    lblInfo2 = link(panel, "lblInfo2", this);
    // The caption is also the target: lblInfo2Click builds its URL from this text, so any wording
    // added here would break the link.
    lblInfo2->setText(VORN_HOMEPAGE);
    lblInfo3 = plain(panel, "lblInfo3", "for updates and documentation.");
    info->addWidget(lblInfo2);
    info->addWidget(lblInfo3);
    info->addStretch();
    // Without a caption there is nothing to click, so the label is hidden.
    lblInfo2->setVisible(!lblInfo2->text().isEmpty());
    lblInfo3->setVisible(lblInfo2->isVisibleTo(this));
    grid->addLayout(info, row++, 0, 1, 3);

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* main = new QVBoxLayout(this);
    // Only the panel has a stretch factor, so it takes the extra height when the dialog grows and
    // the button row keeps its own.
    main->addWidget(panel, 1);
    auto* buttons = new QHBoxLayout;
    // Equal stretches on both sides keep the button centred.
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();
    main->addLayout(buttons);
}

// Sees the events of every label made by link(). A click is acted on but not consumed: the event
// still goes to the base class, whose result decides whether the label gets it.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, because only a mouse event may be read as a QMouseEvent.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblExeLocation)
            lblExeLocationClick();
        else if (watched == lblProfileDirLocation)
            lblProfileDirLocationClick();
        else if (watched == lblInfo2)
            lblInfo2Click(watched);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::lblExeLocationClick()
{
    // The label shows the path of the executable itself, but the click opens the directory, so the
    // program is not started a second time. fromLocalFile takes the text as a path, so a "#" in a
    // directory name does not begin a URL fragment.
    openUrl(QUrl::fromLocalFile(QString::fromStdString(Paths::GetExecutableDir())));
}

void TfrmAbout::lblProfileDirLocationClick()
{
    // Asks Paths again instead of reading the label, so the caption can change its form without
    // affecting what is opened.
    openUrl(QUrl::fromLocalFile(QString::fromStdString(Paths::GetProfileDir())));
}

void TfrmAbout::lblInfo2Click(QObject* sender)
{
    // The cast gives null for a null sender or an object that is not a label, and the click is
    // then ignored.
    auto* label = qobject_cast<QLabel*>(sender);
    if (!label)
        return;
    // Only web links: the caption is never run as a program or opened as a file.
    const QUrl url(label->text());
    // QUrl turns the scheme into lower case while parsing, so "HTTPS" passes as well. A bare host
    // name has no scheme and opens nothing.
    if (url.scheme() == "http" || url.scheme() == "https")
        openUrl(url);
}
