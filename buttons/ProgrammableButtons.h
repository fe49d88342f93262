#pragma once

#include "buttons/ButtonConf.h"
#include "buttons/DialogInfoStates.h"
#include "config/UaConf.h"
#include "platform/AnsiString.h"

#include <vector>

// The records of every programmable button, indexed by button id, and the
// JSON file they are kept in. GUI thread only.
//
// The main window shows ids 0 to 7 in its basic panel and 15 to 194 in twelve
// speed-dial columns of fifteen; ids 8 to 14 have records (read and written
// like the others) but no button.
class ProgrammableButtons
{
  public:
    static constexpr int kButtonCount = 195;

    // kButtonCount records: the defaults of a new ButtonConf, with the first
    // five buttons set up as Redial, FLASH, Hold, Re-register and a hint.
    ProgrammableButtons();

    void SetFilename(const AnsiString& name);

    // Reads the file set by SetFilename. When that fails in any way, a file
    // that was there is kept beside it as "<name>.bak", the buttons of the
    // settings file of earlier versions (the executable's base name + ".json"
    // in its own directory) are read over what was read so far, and the file
    // is written anew. Always 0.
    int Read();

    // 0: parsed (with or without a "btnConf" array); 2: missing, unreadable
    // or not JSON; 1: a member of the wrong kind ended the reading, the
    // records and members before it keep what was read.
    int ReadFile(const AnsiString& path);

    // Replaces the file with all records (an existing file keeps its mode, a
    // new one is readable by the owner only). 0 on success; 1 when the text
    // could not be built or written, which is logged as "<path>: <reason>".
    int Write();

    // Empties contacts and fills it with one entry per distinct number of the
    // BLF buttons (dialog-info) and one per distinct number of the Presence
    // buttons, in the order of each one's first button id; numbers compare
    // byte for byte. An entry's position is the engine's contact id. The
    // states reported for the old list are dropped: every contact starts
    // again with none.
    void UpdateContacts(std::vector<UaConf::Contact>& contacts);

    // Button id -> record; always kButtonCount of them.
    std::vector<ButtonConf> btnConf;
    // The dialog-info states reported for the contacts UpdateContacts built,
    // by contact id; the main window stores them as the engine reports them.
    DialogInfoStates dialogInfoStates;

  private:
    AnsiString filename;
};

// The program's one collection; the main window names its file and reads it.
extern ProgrammableButtons programmableButtons;
