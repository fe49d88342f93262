#include "platform/ProgramModule.h"

#include <cstdio>
#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

// The folder of the running executable, with its trailing slash; empty
// when /proc does not tell.
std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return std::string();
    const std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

} // namespace

namespace ProgramModule {

int Run(const char* fileName, const char* entry, int argc, char** argv)
{
    using Entry = int (*)(int, char**);
    const std::string folder = executableFolder();
    if (folder.empty()) {
        fprintf(stderr, "Cannot find the program's folder to load %s\n", fileName);
        return 1;
    }
    const std::string path = folder + fileName;
    // Never unloaded: the program's objects live until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        fprintf(stderr, "Cannot load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    const auto run = reinterpret_cast<Entry>(dlsym(module, entry));
    if (!run) {
        fprintf(stderr, "Cannot find %s in %s: %s\n", entry, path.c_str(), dlerror());
        return 1;
    }
    return run(argc, argv);
}

} // namespace ProgramModule
