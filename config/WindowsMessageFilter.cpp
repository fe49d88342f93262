/*
 * Reports success for every message and action, looking at neither.
 */
#include "config/WindowsMessageFilter.h"

int AddWindowMessageFilter(unsigned int, unsigned int)
{
    return 1;
}
