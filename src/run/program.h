// The program's run, start-up to exit code.
#pragma once

#include "run/arguments.h"
#include "run/context.h"

namespace zrp {

// Runs the program in the current working directory on `platform` and
// returns the exit code. Catches every RunStop and prints its lines.
// `arguments` are the words of the command line.
int RunMain(const Platform& platform, const Arguments& arguments = {});

// Runs with the host's file system (through the DOS path layer in the DOS
// build), standard output and clock, holding the run lock of the working
// directory. What main() calls: "--help" and "--version" print and return
// 0, "--watch" runs until it is stopped (see run/watch.h).
int RunNative(const Arguments& arguments = {});

}  // namespace zrp
