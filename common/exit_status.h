// Exit statuses of both programs.
#pragma once

constexpr int EXIT_WROTE_OUTPUT = 0;  // the output was written; also --help and --version
constexpr int EXIT_RUN_FAILED = 1;    // a diagnostic ended the run
constexpr int EXIT_USAGE = 2;         // the usage banner after a wrong command line
