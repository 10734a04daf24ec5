/*
 * Passes the command line, program name first, to stovel::run and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "basin/fileio.h"
#include "stovel/stovel.h"

int main(int argc, char** argv) {
  basin::nosignalatfilesizelimit();
  const std::vector<std::string> args(argv, argv + argc);
  return stovel::run(args, std::cout);
}
