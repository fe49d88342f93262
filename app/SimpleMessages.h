#pragma once

#include "platform/AnsiString.h"

// The open text-message windows; none is opened yet.
class SimpleMessages
{
public:
    static void CloseAll() {}
    // Opens the message window of target, the text put into its field when
    // not empty, sent at once with send.
    static void Send(const AnsiString& /*target*/, const AnsiString& /*text*/, bool /*send*/) {}
};
