#include "config/FormLog.h"

#include <QCheckBox>

#include "config/Log.h"
#include "config/Paths.h"
#include "engine/queues/ControlQueue.h"

// The parts of the log window that read and change the settings.

std::string TfrmLog::consoleFontName()
{
    return "Courier New";
}

void TfrmLog::UpdateUi()
{
}

void TfrmLog::chbLogMessagesClick()
{
    ControlQueue::Instance()->SetMsgLogging(chbLogMessages->isChecked());
}

void TfrmLog::chbLogToFileClick()
{
    CLog::Instance()->SetLogToFile(chbLogToFile->isChecked() ? Paths::GetLogFile() : std::string());
}
