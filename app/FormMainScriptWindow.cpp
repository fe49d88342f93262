// What scripts do to the main window itself: the tray icon, the menu bar
// and the program's exit.
#include "app/Application.h"
#include "app/CallSession.h"
#include "app/FormMain.h"
#include "app/TrayIcon.h"
#include "config/Paths.h"

#include <QAction>
#include <QMenuBar>
#include <QPixmap>

void TfrmMain::OnSetTrayIcon(const AnsiString& file)
{
    if (file.empty())
        return;
    // From now on the missed-call switching leaves the icon alone, even
    // when the picture below does not load.
    session_->SetTrayIconFromScript();
    QPixmap picture;
    if (!picture.load(QString::fromStdString(Paths::GetImgFile(file.c_str())))) {
        Dialogs::Get().MessageBox(this, "Failed to load icon bitmap (" + file + ")",
                                  Application::Title(), Dialogs::Buttons::Ok, Dialogs::Icon::None);
        return;
    }
    imgListIcons->images.clear();
    imgListIcons->images.push_back(picture);
    if (trayIcon)
        trayIcon->SetIcon(QIcon(imgListIcons->images[0]));
}

void TfrmMain::OnMainMenuShow(bool show)
{
    // Hidden, not detached: setMenuBar(nullptr) would delete the bar with
    // its menus and actions.
    MainMenu->setVisible(show);
}

void TfrmMain::OnApplicationClose()
{
    actExit->trigger();
}
