#include <iostream>

#include "taldrin/taldrin.h"

int main() { return taldrin::run(std::cerr); }
