// The console program Brevik: October-December outlook tables of the lake
// whose directory is current, reporting its progress on the console.
#include <string>

#include "basin/consolesink.h"
#include "outlook/brevik_main.h"

int main(int argc, char** argv) {
  // The command line as one text, the program's own path first.
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += ' ';
    line += argv[i];
  }
  errorprocess::installconsolesink();
  const int status = brevik_main::brevik_dos(line);
  errorprocess::endconsoleline();
  return status;
}
