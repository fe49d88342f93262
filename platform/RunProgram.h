#pragma once

#include <string>
#include <vector>

// Runs a program from an argument vector (never through a shell) and waits
// for it, at most timeoutMs. argv[0] is looked up in PATH unless it holds a
// '/'. Its stdin is /dev/null; what it prints on stdout and stderr is
// returned in output (at most 64 KiB kept). The program runs in a process
// group of its own, which is killed when the time runs out.
//
// Returns the exit code (0 to 255), or -1 with the reason in error when it
// could not be started, was ended by a signal or ran out of time.
int RunProgram(const std::vector<std::string>& argv, int timeoutMs, std::string& output,
               std::string& error);
