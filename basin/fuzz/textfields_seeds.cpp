// Seeds of the textfields target: command lines of the programs,
// configuration and separated lines, paths.
#include <string>
#include <vector>

#include "testsupport/fuzzing.h"
#include "testsupport/tempdir.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  // Byte 0 is the element length, which the target takes modulo 160, so 80, 100, 10 and 40 reach
  // the splitters unchanged. The lines are joined with CRLF ends.
  const auto seed = [](std::string name, char len, const std::vector<std::string>& lines) {
    return testsupport::fuzz::Seed{std::move(name), std::string(1, len) + testsupport::crlf(lines)};
  };
  // The config lines cover blanks around key and value, a lone "=" and a line without one.
  return {
      seed("commands", 80, {"/opt/glf/bin/sandor month level cms quiet", "stovel GIF MONTHLY", "brevik\tLEVEL"}),
      seed("config", 100, {"SUPDIR=/tmp/xxAB/SUP/", " LEVDIR = ..\\LEV\\ ", "=", "no equals"}),
      seed("separated", 10, {"a,b,,c, d ,", "1\t2\t\t3", "SUP", "xxx", "mhu"}),
      seed("paths", 40, {"../lakes/SUP/SUP01.CLM", "C:\\lakes\\sup01.clm", "/abs/dir/", "name.ext"}),
  };
}
