/*
 * Keeps the table of button records, loads it from and saves it to a JSON file, and derives from
 * it the list of contacts to monitor. The constructor sets up the defaults and Read lays the
 * file's records over them, so SetFilename has to come before Read and Write, which both use the
 * stored name. UpdateContacts works from the records as they stand and clears the reported states,
 * so it must run again after a monitored button's type or number changes.
 */
#include "buttons/ProgrammableButtons.h"

#include "buttons/ButtonConfJson.h"
#include "config/AtomicFile.h"
#include "config/FileBackup.h"
#include "config/JsonWriter.h"
#include "config/Log.h"
#include "config/Paths.h"
#include "config/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <json/reader.h>
#include <json/value.h>
#include <string>

ProgrammableButtons programmableButtons;

namespace {

// The settings file of versions that kept the buttons in it: next to the
// executable, whichever profile directory is in use.
AnsiString OldSettingsFile()
{
    if (Paths::GetExecutablePath().empty())
        return AnsiString();
    return Paths::GetExecutableDir() + "/" + Paths::GetExecutableBaseName() + ".json";
}

} // namespace

// The table gets its full size here. ReadFile assigns into existing records and never appends, so
// ids stay valid indexes whatever a file holds.
ProgrammableButtons::ProgrammableButtons() : btnConf(kButtonCount)
{
    ButtonConf& redial = btnConf[0];
    redial.type = Button::REDIAL;
    redial.caption = "    Redial";
    redial.noIcon = true;

    ButtonConf& flash = btnConf[1];
    flash.type = Button::DTMF;
    flash.caption = "    FLASH";
    flash.number = "R";
    flash.noIcon = true;

    ButtonConf& hold = btnConf[2];
    hold.type = Button::HOLD;
    hold.caption = "Hold";
    hold.imgIdle = "hold.bmp";
    hold.noIcon = false;

    ButtonConf& reRegister = btnConf[3];
    reRegister.type = Button::RE_REGISTER;
    reRegister.caption = " Re-register";
    reRegister.noIcon = true;

    ButtonConf& hint = btnConf[4];
    hint.type = Button::DISABLED;
    hint.captionLines = 2;
    hint.caption = "Right click";
    hint.caption2 = "to edit btn";
    hint.noIcon = true;
    hint.marginBottom = 200;
}

void ProgrammableButtons::SetFilename(const AnsiString& name)
{
    filename = name;
}

int ProgrammableButtons::Read()
{
    // Valid JSON without a btnConf array also counts as success: the file is left alone and the
    // records stay as they are.
    if (ReadFile(filename) == 0)
        return 0;

    // The file is about to be written over: keep what could not be read, so
    // that a hand edit gone wrong or a damaged file can still be recovered.
    bool mayWrite = true;
    std::string bakPath;
    const int err = KeepFileAside(filename, &bakPath);
    // ENOENT takes neither branch: with no file there is nothing to keep, so mayWrite stays true
    // and a first start creates the file.
    if (err == 0) {
        LOG("Buttons file %s could not be read whole, kept as %s\n", filename.c_str(),
            bakPath.c_str());
    } else if (err != ENOENT) {
        // Writing over a file that cannot be kept would lose it for good.
        LOG("Buttons file %s could not be read whole nor kept aside (%s), left as it is\n",
            filename.c_str(), strerror(err));
        mayWrite = false;
    }

    const AnsiString oldSettings = OldSettingsFile();
    // The result is ignored. If this file is missing too, the records keep the defaults plus
    // whatever the first attempt read.
    if (!oldSettings.empty())
        ReadFile(oldSettings);
    if (mayWrite)
        Write();
    return 0;
}

int ProgrammableButtons::ReadFile(const AnsiString& path)
{
    try {
        std::string text;
        if (ReadWholeFile(path, text, kStoreFileMaxBytes) != 0)
            return 2;
        Json::Value root;
        Json::Reader reader;
        if (!reader.parse(text, root, true))
            return 2;
        if (!root.isObject())
            return 0;
        // Looking up a member by name needs an object, hence the check before it. An absent name
        // gives a null value, which is not an array.
        const Json::Value& list = root["btnConf"];
        if (!list.isArray())
            return 0;
        // Entries past the table are ignored, and a shorter array leaves the rest alone: with 8
        // entries, ids 0 to 7 are read and 8 to 194 keep their values.
        const Json::ArrayIndex count = list.size() < kButtonCount ? list.size() : kButtonCount;
        for (Json::ArrayIndex i = 0; i < count; ++i)
            ReadButtonConf(list[i], btnConf[i]);
    } catch (const std::exception&) {
        return 1;
    }
    return 0;
}

int ProgrammableButtons::Write()
{
    std::string text;
    try {
        Json::Value root(Json::objectValue);
        Json::Value& list = root["btnConf"];
        list = Json::Value(Json::arrayValue);
        for (const ButtonConf& conf : btnConf)
            list.append(ButtonConfToJson(conf));
        // The whole text is built in memory before the file is touched, so an exception here
        // leaves the old file as it was.
        text = StyledJsonText(root, JsonLineEnd::CrLf);
    } catch (const std::exception& e) {
        LOG("%s: %s\n", filename.c_str(), e.what());
        return 1;
    }
    const int err = ReplaceFileContents(filename, text, 0600);
    if (err != 0) {
        LOG("%s: %s\n", filename.c_str(), strerror(err));
        return 1;
    }
    return 0;
}

void ProgrammableButtons::UpdateContacts(std::vector<UaConf::Contact>& contacts)
{
    // Release the old storage too: the list is rebuilt whole, and the states
    // of its old positions name other contacts now.
    std::vector<UaConf::Contact>().swap(contacts);
    dialogInfoStates.Clear();
    for (int id = 0; id < static_cast<int>(btnConf.size()); ++id) {
        const ButtonConf& conf = btnConf[id];
        if (conf.number.empty())
            continue;
        const bool dialogInfo = conf.type == Button::BLF;
        if (!dialogInfo && conf.type != Button::PRESENCE)
            continue;
        // Contacts are shared per number and kind. If ids 15 and 20 are BLF with number 101 and id
        // 16 is Presence with 101, contact 0 gets buttons 15 and 20, and contact 1 gets button 16.
        UaConf::Contact* entry = nullptr;
        for (UaConf::Contact& c : contacts) {
            if (c.uri == conf.number && (dialogInfo ? c.subDialogInfo : c.subPresence)) {
                entry = &c;
                break;
            }
        }
        if (entry == nullptr) {
            // Adding an entry may move the vector's storage, so the pointer is taken afterwards
            // and not kept beyond this button.
            entry = &contacts.emplace_back();
            entry->uri = conf.number;
            entry->subDialogInfo = dialogInfo;
            entry->subPresence = !dialogInfo;
        }
        entry->btnIds.push_back(id);
    }
}
