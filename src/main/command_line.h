// The program's command line: serve, say and phonemes.
#pragma once

#include <string>
#include <vector>

namespace corvane::app {

// Runs the command named by the arguments (without the program name) and
// gives the exit status.
int run(const std::vector<std::string>& args);

}  // namespace corvane::app
