// The console program Sandor: weighted quantile outlook tables of the lake
// whose directory is current, for the interval named on the command line.
#include <string>

#include "basin/consolesink.h"
#include "outlook/sandor_main.h"

int main(int argc, char** argv) {
  // The command line as one text, the program's own path first.
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += ' ';
    line += argv[i];
  }
  errorprocess::installconsolesink();
  const int status = sandor_main::sandrmon_DOS(line);
  errorprocess::endconsoleline();
  return status;
}
