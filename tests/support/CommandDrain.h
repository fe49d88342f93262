#pragma once

#include "engine/queues/Command.h"
#include "engine/queues/ControlQueue.h"

#include <vector>

// The commands queued for the engine so far, in their order, taken out of
// the queue: a test sees what one step pushed and leaves the queue empty.
inline std::vector<Command> DrainCommands()
{
    std::vector<Command> out;
    Command c;
    while (ControlQueue::Instance()->GetCommand(c) == 0)
        out.push_back(c);
    return out;
}
