#pragma once

// The open text-message windows; none is opened yet.
class SimpleMessages
{
public:
    static void CloseAll() {}
};
