/*
 * Runs Taldrin with its messages on standard error and returns its exit code.
 */
#include <iostream>

#include "basin/fileio.h"
#include "taldrin/taldrin.h"

int main() {
  basin::nosignalatfilesizelimit();
  return taldrin::run(std::cerr);
}
