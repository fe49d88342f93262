/*
 * Opens links and contact files on the desktop: the free functions check their argument first,
 * then pass it to the installed opener or the Qt one.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace {

class DesktopUrlOpener : public UrlOpener
{
  public:
    bool OpenUrl(const std::string& url) override
    {
        // Strict parsing makes a malformed URL invalid instead of repairing it.
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    }
    bool OpenFile(const std::string& path) override
    {
        // Keeps characters such as '#' part of the path.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    }
};

UrlOpener* installed = nullptr;

} // namespace

UrlOpener& UrlOpener::Get()
{
    static DesktopUrlOpener desktop;
    return installed ? *installed : desktop;
}

UrlOpener* UrlOpener::Install(UrlOpener* opener)
{
    UrlOpener* previous = installed;
    installed = opener;
    return previous;
}

bool OpenLink(const std::string& link)
{
    std::string url;
    if (!OpenableLink(link, url))
        return false;
    // Opens the url OpenableLink filled in, not the raw link.
    return UrlOpener::Get().OpenUrl(url);
}

bool OpenContactFile(const std::string& path)
{
    if (!IsOpenableContactFile(path))
        return false;
    return UrlOpener::Get().OpenFile(path);
}
