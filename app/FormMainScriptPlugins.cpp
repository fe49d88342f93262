// What scripts do to the phone plugins: a message to one of them, and
// enabling or disabling one in the settings.
#include "app/FormMain.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/Settings.h"
#include "plugins/PhoneInterface.h"

#include <algorithm>

int TfrmMain::OnPluginSendMessageText(const AnsiString& dll, const AnsiString& text)
{
    return PhoneInterface::SendMessageBuffer(dll, text);
}

int TfrmMain::OnPluginEnable(const AnsiString& dll, bool enable)
{
    // The plugins were closed by the finalisation; none is loaded again.
    if (Finalized()) {
        LOG("PluginEnable: the program is ending\n");
        return -1;
    }
    // Only a file of the plugin folder may be listed.
    if (!PhoneInterface::IsBareName(dll)) {
        LOG("PluginEnable: %s is not a bare file name of the plugin folder\n", dll.c_str());
        return -1;
    }
    std::list<PhoneConf>& list = appSettings.phoneConf;
    const auto entry = std::find_if(list.begin(), list.end(),
                                    [&](const PhoneConf& c) { return c.dllName == dll; });
    if (enable) {
        if (entry != list.end())
            return -1;
        PhoneConf conf;
        conf.dllName = dll;
        list.push_back(conf);
    } else {
        if (entry == list.end())
            return -1;
        list.erase(entry);
    }
    PhoneInterface::ApplyConfig(list);
    if (settingsMayWrite)
        appSettings.Write(Paths::GetConfig());
    return 0;
}
