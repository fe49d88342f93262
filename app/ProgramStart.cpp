/*
 * Turns configured texts into program starts, opened documents and web addresses. Parameters are
 * split into words first and the number is put in afterwards; Start then passes the words straight
 * to the new process. A file that exists but can't be run goes from Start to OpenDocument, and
 * both open functions end in openUrl, where a replaced opener takes over from the desktop's.
 */
#include "app/ProgramStart.h"

#include "config/Utilities.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace ProgramStart {

namespace {

std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> open;
    return open;
}

bool openUrl(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace

QStringList SplitArguments(const AnsiString& parameters)
{
    // For example, a "b c"d "" gives three words: a, then b cd, then an empty one.
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (const QChar c : QString::fromStdString(parameters)) {
        if (c == '"') {
            quoted = !quoted;
            // Set at the quote itself, so that "" counts as a word although no character follows.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it; one with an unclosed quote ends here too.
    if (inWord)
        words << word;
    return words;
}

QStringList BuildArguments(const AnsiString& parameters, const AnsiString& number)
{
    QStringList words = SplitArguments(parameters);
    for (QString& w : words)
        w.replace("[number]", QString::fromStdString(number));
    return words;
}

bool Start(const AnsiString& program, const QStringList& arguments)
{
    if (program.empty())
        return false;
    struct stat st;
    // When stat fails the name is not refused: it may be a bare name for the PATH lookup below.
    const bool exists = stat(program.c_str(), &st) == 0;
    if (exists && !(S_ISREG(st.st_mode) && access(program.c_str(), X_OK) == 0))
        return OpenDocument(program);
    // A bare name is looked up in PATH, as the user would type it.
    return QProcess::startDetached(QString::fromStdString(program), arguments);
}

bool OpenDocument(const AnsiString& file)
{
    struct stat st;
    if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        access(file.c_str(), X_OK) == 0)
        return false;
    return openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

bool OpenWebUrl(const AnsiString& url)
{
    const QUrl u(QString::fromStdString(url));
    // Only these two schemes pass, so file: and other schemes never reach the desktop's opener.
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != "http" && scheme != "https"))
        return false;
    return openUrl(u);
}

AnsiString HttpQueryUrl(const AnsiString& urlTemplate, const AnsiString& number)
{
    char encoded[1024];
    UrlEncode(encoded, sizeof(encoded), number.c_str());
    const AnsiString value = encoded;
    static const AnsiString placeholder = "[number]";
    AnsiString url = urlTemplate;
    // The search goes on behind the inserted value, so the loop ends even if the value held the
    // placeholder.
    for (size_t at = url.find(placeholder); at != AnsiString::npos;
         at = url.find(placeholder, at + value.size()))
        url.replace(at, placeholder.size(), value);
    return url;
}

void SetUrlOpener(std::function<bool(const QUrl&)> open)
{
    opener() = std::move(open);
}

} // namespace ProgramStart
