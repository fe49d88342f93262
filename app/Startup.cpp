#include "app/Startup.h"

#include <QApplication>

#include "config/Log.h"

int vorn_main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LOG("Application started\n");
    CLog::Instance()->Close();
    return 0;
}
