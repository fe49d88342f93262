/*
 * Collapses the address-by-address reports of net_if_apply into one list entry per interface name,
 * through a callback that receives the caller's vector as its untyped argument.
 */
#include "settings_ui/NetInterfaces.h"

#include <algorithm>
#include <sys/socket.h>

extern "C" {
#include <re.h>
}

namespace {

bool onAddress(const char* ifname, const struct sa* sa, void* arg)
{
    auto& list = *static_cast<std::vector<NetInterface>*>(arg);
    const AnsiString name = ifname ? ifname : "";
    auto entry = std::find_if(list.begin(), list.end(),
                              [&](const NetInterface& i) { return i.name == name; });
    if (entry == list.end()) {
        list.push_back(NetInterface{name, ""});
        // push_back may reallocate the vector and invalidate the iterator, so it is taken again
        // from the new end.
        entry = list.end() - 1;
    }
    if (entry->address.empty() && sa && sa_af(sa) == AF_INET) {
        char text[128] = "";
        if (sa_ntop(sa, text, sizeof(text)) == 0)
            entry->address = text;
    }
    return false; // never stop: every interface is listed
}

} // namespace

int GetNetInterfaces(std::vector<NetInterface>& list)
{
    list.clear();
    return net_if_apply(onAddress, &list);
}
