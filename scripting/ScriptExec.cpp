#include "scripting/ScriptExec.h"
