#include "plugins/PhoneInterface.h"

#include "config/Log.h"

void PhoneInterface::EnumerateDlls(const AnsiString& /*dir*/)
{
    LOG("Enumerating phone device dlls...\n");
}
