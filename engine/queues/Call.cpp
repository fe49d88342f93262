/*
 * Resets by assigning a fresh Call, so members added later are covered too.
 */
#include "engine/queues/Call.h"

void Call::Reset()
{
    *this = Call();
}
