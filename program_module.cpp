#include "app/Startup.h"

// The program's entry as its module exports it to the executable.
extern "C" __attribute__((visibility("default"))) int vorn_program_main(int argc, char** argv)
{
    return vorn_main(argc, argv);
}
