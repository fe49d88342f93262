/* Answers the handshake but has no module record. */
#include "engine/modules/vorn_module.h"

#define EXPORT __attribute__((visibility("default")))

EXPORT int validate_dll(void)
{
    return 0;
}
