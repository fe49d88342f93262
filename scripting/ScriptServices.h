#pragma once

#include "platform/AnsiString.h"

#include <functional>

// The few services of the main window that scripts reach outside the run's
// host: the contacts, the note pop-up, text messages and the status
// line. The main window sets them at start-up; a hook left empty makes the
// script function log that the service is missing and return.
struct ScriptServices
{
    std::function<void()> readContacts;
    std::function<void(const AnsiString& text)> appendContactNoteText;
    std::function<void(const AnsiString& target, const AnsiString& text, bool send)>
        sendTextMessage;
    std::function<void(const AnsiString& id, int priority, const AnsiString& text)> setAppStatus;

    static ScriptServices& Instance()
    {
        static ScriptServices services;
        return services;
    }
};
