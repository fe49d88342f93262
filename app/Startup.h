#pragma once

// The program's entry: start-up order, then the event loop; returns the exit code.
int vorn_main(int argc, char** argv);
