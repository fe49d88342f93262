#pragma once

#include "platform/AnsiString.h"

// One enabled phone plugin.
struct PhoneConf
{
    AnsiString dllName; // the plugin's file name inside the plugin folder

    bool operator==(const PhoneConf&) const = default;
};
