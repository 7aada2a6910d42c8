#include "main/command_line.h"

#include <cstdio>

namespace corvane::app {

// Placeholder until the request service lands.
int run(const std::vector<std::string>&) { return 2; }

}  // namespace corvane::app
