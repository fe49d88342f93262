/*
 * Keeps the texts in a map sorted by priority and then id, so First takes the beginning and Hint
 * walks it in order. Set changes the map and calls Update, which pushes both results to the main
 * window. Clear leaves the window as it is until the next Update.
 */
#include "app/AppStatus.h"

#include "app/FormMain.h"

#include <map>
#include <string_view>

bool operator<(const OrderedStatusKey& a, const OrderedStatusKey& b)
{
    if (a.priority != b.priority)
        return a.priority < b.priority;
    // std::string compares its chars through char_traits<char>, which
    // compares as unsigned char: byte order.
    return std::string_view(a.id) < std::string_view(b.id);
}

namespace {

std::map<OrderedStatusKey, AnsiString>& store()
{
    static std::map<OrderedStatusKey, AnsiString> texts;
    return texts;
}

} // namespace

namespace AppStatus {

void Set(const AnsiString& id, int priority, const AnsiString& text)
{
    auto& texts = store();
    // The key sorts by priority first, so an id whose old priority is unknown needs a scan.
    // Without the erase, moving an id from 5 to 1 would list it twice.
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (it->first.id == id) {
            texts.erase(it);
            break;
        }
    }
    if (!text.empty())
        texts[OrderedStatusKey{priority, id}] = text;
    Update();
}

AnsiString First()
{
    const auto& texts = store();
    return texts.empty() ? AnsiString() : texts.begin()->second;
}

AnsiString Hint()
{
    AnsiString hint;
    for (const auto& [key, text] : store()) {
        if (!hint.empty())
            hint += "\r\n";
        hint += text;
    }
    return hint;
}

void Update()
{
    // Texts set before the window exists stay stored for a later Update.
    if (!frmMain)
        return;
    frmMain->ShowStatusMessage(First());
    frmMain->SetTrayHint(Hint());
}

void Clear()
{
    store().clear();
}

} // namespace AppStatus
