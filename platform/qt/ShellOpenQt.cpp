/*
 * Opens URLs and starts programs through Qt, unless Install has put another opener in place of the
 * desktop one.
 */
#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace {

class DesktopOpener : public ShellOpener
{
  public:
    bool OpenUrl(const std::string& url) override
    {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }

    // Arguments travel as a list without a shell, so spaces need no quoting. True means started,
    // not finished.
    bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                       const std::string& dir) override
    {
        QStringList list;
        for (const std::string& a : args)
            list << QString::fromStdString(a);
        return QProcess::startDetached(QString::fromStdString(program), list,
                                       QString::fromStdString(dir));
    }
};

// Not owned; null selects the desktop opener.
ShellOpener* installed = nullptr;

} // namespace

ShellOpener& ShellOpener::Get()
{
    static DesktopOpener desktop;
    return installed ? *installed : desktop;
}

ShellOpener* ShellOpener::Install(ShellOpener* opener)
{
    ShellOpener* previous = installed;
    installed = opener;
    return previous;
}
