/*
 * Keeps the latest state per contact in a map, each new report replacing the one before.
 */
#include "buttons/DialogInfoStates.h"

int DialogInfoStates::Get(int contactId) const
{
    // Uses find because operator[] would insert a 0 for an unreported contact.
    const auto it = states_.find(contactId);
    return it == states_.end() ? -1 : it->second;
}

void DialogInfoStates::Set(int contactId, int state)
{
    states_[contactId] = state;
}
