#include "handover/HandOver.h"
#include "platform/ProgramModule.h"

// A second start hands its command line to the running instance and ends;
// any other start runs the program from its module.
int main(int argc, char** argv)
{
    if (HandOverToRunningInstance(argc, argv))
        return 0;
    return ProgramModule::Run("vorn-program.so", "vorn_program_main", argc, argv);
}
