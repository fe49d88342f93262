#pragma once

#include <map>

// The dialog-info (busy lamp) state last reported for each monitored
// contact, by contact id: the position of the contact in UaConf::contacts.
// The running program's live state, kept beside the list and out of the
// settings, so that a copy of the settings (the settings window's) neither
// carries nor brings back states. GUI thread only.
class DialogInfoStates
{
  public:
    // The state reported last for the contact; -1 before the first report.
    int Get(int contactId) const;
    void Set(int contactId, int state);
    // Every contact back to -1: the list was rebuilt.
    void Clear() { states_.clear(); }

  private:
    std::map<int, int> states_;
};
