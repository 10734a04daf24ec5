// The console program Brevik: October-December outlook tables of the lake
// whose directory is current. Its messages are plain console lines.
#include <string>

#include "outlook/brevik_main.h"

int main(int argc, char** argv) {
  // The command line as one text, the program's own path first.
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += ' ';
    line += argv[i];
  }
  return brevik_main::brevik_dos(line);
}
