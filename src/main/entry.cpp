/*
 * Hands the arguments after the program name to run and exits with its status.
 */
#include <string>
#include <vector>

#include "main/command_line.h"

int main(int argc, char** argv) {
  return corvane::app::run(std::vector<std::string>(argv + 1, argv + argc));
}
