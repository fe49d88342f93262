/*
 * Runs the platform file dialog for the settings pages and reduces the chosen path to its bare
 * file name. PickFileInFolder has FileIsInFolder compare the resolved directories and refuses a
 * file from elsewhere, while PickImageName takes a file from whatever folder. Both write the
 * output name only after a choice has been accepted.
 */
#include "settings_ui/ProfileFilePicker.h"

#include "config/Paths.h"
#include "platform/Dialogs.h"

#include <QWidget>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kBitmapFilter = "Bitmaps (*.bmp)|*.bmp|All files|*.*";
constexpr const char* kIconFilter = "Icon files (*.ico)|*.ico|All files|*.*";

fs::path resolved(const fs::path& p)
{
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    // When resolving reports an error the path is only tidied as text, so links in it stay
    // unresolved.
    return ec ? p.lexically_normal() : r;
}

std::string caption(QWidget* owner)
{
    return owner ? owner->window()->windowTitle().toStdString() : std::string();
}

} // namespace

bool FileIsInFolder(const std::string& file, const std::string& folder)
{
    if (file.empty() || folder.empty())
        return false;
    // Only the parent directory is resolved, so a linked file counts by where the link lies, not
    // by its target. A bare "a.wav" has an empty parent and is taken as lying in the current
    // directory.
    const fs::path dir = fs::path(file).parent_path();
    return resolved(dir.empty() ? fs::path(".") : dir) == resolved(folder);
}

PickResult PickFileInFolder(QWidget* owner, const std::string& folder, const std::string& current,
                            const std::string& filter, const std::string& refusal,
                            std::string& name)
{
    FileDialogRequest request;
    request.parent = owner;
    request.initialDir = folder;
    request.fileName = folder + "/" + current;
    request.filter = filter;
    std::string chosen;
    if (!Dialogs::Get().OpenFile(request, chosen))
        return PickResult::Cancelled;
    if (!FileIsInFolder(chosen, folder)) {
        Dialogs::Get().MessageBox(owner, refusal, caption(owner), Dialogs::Buttons::Ok,
                                  Dialogs::Icon::Warning);
        return PickResult::Refused;
    }
    name = fs::path(chosen).filename().string();
    return PickResult::Picked;
}

bool PickImageName(QWidget* owner, const std::string& current, bool icon, std::string& name)
{
    const std::string folder = Paths::GetProfileDir() + "/img/";
    FileDialogRequest request;
    request.parent = owner;
    request.initialDir = folder;
    request.filter = icon ? kIconFilter : kBitmapFilter;
    std::error_code ec;
    // The overload with an error code keeps a failed lookup from throwing; the dialog then opens
    // without a proposed name.
    if (!current.empty() && fs::is_regular_file(folder + current, ec))
        request.fileName = folder + current;
    std::string chosen;
    if (!Dialogs::Get().OpenFile(request, chosen))
        return false;
    name = fs::path(chosen).filename().string();
    return true;
}

bool IsBareFileName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

void WarnInWindow(QWidget* owner, const std::string& text)
{
    Dialogs::Get().MessageBox(owner ? owner->window() : nullptr, text, caption(owner),
                              Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
}
