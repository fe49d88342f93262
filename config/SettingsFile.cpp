#include "config/SettingsFile.h"

#include "config/FileBackup.h"
#include "config/WholeFile.h"

#include <cerrno>

SettingsFileRead ReadSettingsFile(Settings& settings, const std::string& fileName)
{
    SettingsFileRead read;
    std::string failure;
    read.result = settings.Read(fileName, &failure);
    if (read.result == 0)
        return read;

    std::string bak;
    const int err = KeepFileAside(fileName, &bak);
    if (err == ENOENT)
        return read; // nothing there yet: the defaults make the first file

    // A value that could not be taken costs only its own setting: the rest
    // of the file was read.
    if (read.result == 1)
        read.report = "Settings file " + fileName + " read in part (" + failure +
                      "; those keep their defaults)";
    else
        read.report = "Settings file " + fileName + " not read (" + failure + ")";
    if (err == 0) {
        read.report += ", it was kept as " + bak + "\n";
    } else {
        read.report += ", and it could not be kept as " + bak + " (" + WholeFileError(err) +
                       "): it is left as it is\n";
        read.mayWrite = false;
    }
    return read;
}
