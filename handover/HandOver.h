#pragma once

// A start's first step, before anything of the program is set up: true
// when a running instance took this start's command line (or hangs) and
// this process is to end. Needs only the settings file and the socket, so
// a second start does its work without the GUI toolkit.
bool HandOverToRunningInstance(int argc, char** argv);
