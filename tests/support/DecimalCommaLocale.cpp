/*
 * Switches the process to a locale that writes decimals with a comma, so tests can show that
 * number handling does not depend on it. Installed locales are tried first, then one built with
 * localedef in the test folder and kept for later runs.
 */
#include "DecimalCommaLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool HasDecimalComma()
{
    const lconv* conv = localeconv();
    return conv != nullptr && strcmp(conv->decimal_point, ",") == 0;
}

// A locale that loads but has no decimal comma stays set although this returns false.
bool TrySet(const char* name)
{
    return setlocale(LC_ALL, name) != nullptr && HasDecimalComma();
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

bool UseDecimalCommaLocale(std::string& why)
{
    static const char* const installed[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                            "fr_FR.utf8"};
    for (const char* name : installed)
        if (TrySet(name))
            return true;

    const std::string root = std::string(VORN_TEST_BINARY_DIR) + "/locales";
    const std::string target = root + "/de_DE.UTF-8";
    if (!Exists(target + "/LC_NUMERIC")) {
        mkdir(root.c_str(), 0755);
        // Several test programs may get here at once: each builds its own
        // copy and moves it into place; the first one to arrive wins.
        const std::string work = root + "/build." + std::to_string(getpid());
        const std::string command = "localedef -i de_DE -f UTF-8 '" + work + "' >/dev/null 2>&1";
        const int rc = system(command.c_str());
        // rename fails when another program's finished copy is already there. The own copy is then
        // removed, and the attempt below uses the other one.
        if (rc != 0 || rename(work.c_str(), target.c_str()) != 0) {
            const std::string cleanup = "rm -rf '" + work + "'";
            const int ignored = system(cleanup.c_str());
            (void)ignored;
        }
    }
    // glibc looks for locales in this folder first.
    setenv("LOCPATH", root.c_str(), 1);
    if (TrySet("de_DE.UTF-8"))
        return true;
    // Leaves the process in the plain C locale, whatever the attempts above set.
    unsetenv("LOCPATH");
    setlocale(LC_ALL, "C");
    why = "no locale with a decimal comma is installed and localedef could not build de_DE.UTF-8";
    return false;
}

void RestoreCLocale()
{
    setlocale(LC_ALL, "C");
}
