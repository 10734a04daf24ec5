/*
 * Hands Vesko the arguments after the program name and prints its console to standard output.
 */
#include <iostream>
#include <string>
#include <vector>

#include "basin/fileio.h"
#include "vesko/vesko.h"

int main(int argc, char** argv) {
  basin::nosignalatfilesizelimit();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vesko::run(args, std::cout);
}
