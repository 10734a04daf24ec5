#include <iostream>
#include <string>
#include <vector>

#include "stovel/stovel.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  return stovel::run(args, std::cout);
}
