#include <ctime>
#include <iostream>

#include "mossel/mossel.h"

int main() {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  return mossel::run(today, std::cout);
}
