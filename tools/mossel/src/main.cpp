/*
 * Takes today's local date and archives into that day's file through mossel::run, returning its
 * exit code.
 */
#include <ctime>
#include <iostream>

#include "basin/fileio.h"
#include "mossel/mossel.h"

int main() {
  basin::nosignalatfilesizelimit();
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  return mossel::run(today, std::cout);
}
