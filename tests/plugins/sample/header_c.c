/* The public plugin header must build as plain C. */
#include "plugins/PhonePluginApi.h"

struct PhoneSettings headerCheckSettings = {1, 0};
pfSetCallbacks headerCheckSetCallbacks;
