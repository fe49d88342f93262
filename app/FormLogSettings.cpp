/*
 * Copies the logging switches and console font from the global settings into the log window; a
 * click on a switch goes back into those settings and straight on to the control queue or the log.
 */
#include "app/FormLog.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "engine/queues/ControlQueue.h"

#include <QCheckBox>
#include <QFont>
#include <QPlainTextEdit>

// The parts of the log window that read and change the global settings.

std::string TfrmLog::consoleFontName()
{
    return appSettings.Logging.ConsoleFont.name;
}

void TfrmLog::UpdateUi()
{
    chbLogMessages->setChecked(appSettings.uaConf.logMessages);
    chbLogToFile->setChecked(appSettings.Logging.LogToFile);
    const Font& cf = appSettings.Logging.ConsoleFont;
    QFont font = redMain->font();
    font.setFamilies({QString::fromStdString(cf.name)});
    // Qt takes only point sizes above 0, so 0 or less keeps the size redMain already has.
    if (cf.size > 0)
        font.setPointSize(cf.size);
    font.setBold(cf.style & Font::STYLE_BOLD);
    font.setItalic(cf.style & Font::STYLE_ITALIC);
    font.setUnderline(cf.style & Font::STYLE_UNDERLINE);
    redMain->setFont(font);
}

void TfrmLog::chbLogMessagesClick()
{
    bool state = chbLogMessages->isChecked();
    appSettings.uaConf.logMessages = state;
    ControlQueue::Instance()->SetMsgLogging(state);
}

void TfrmLog::chbLogToFileClick()
{
    bool state = chbLogToFile->isChecked();
    appSettings.Logging.LogToFile = state;
    // Switched off, the log gets an empty path, as LoadLogSettings does at start.
    CLog::Instance()->SetLogToFile(state ? Paths::GetLogFile() : std::string());
}
