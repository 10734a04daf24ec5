// Seeds of the tarvftp target: MCC-format files as the testsupport writer
// makes them, with CRLF and LF lines and a last line without its end, over
// lists of one to four files; a fetch that fails; a download over its cap.
#include <string>
#include <vector>

#include "testsupport/fuzzing.h"
#include "testsupport/mccfiles.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  std::vector<testsupport::MccStation> stations(2);
  stations[0].id = "0123";
  stations[0].evap = true;
  stations[1].id = "S12";
  const std::string crlf = testsupport::mccinput(stations);
  std::string lf;
  for (const char c : crlf) {
    if (c != '\r') lf += c;
  }
  std::string open = lf;
  while (!open.empty() && open.back() == '\n') open.pop_back();
  const std::string none(1, '\x07');
  return {
      {"one", none + '\0' + join({"a.txt", crlf, "", "", ""})},
      {"four", none + '\0' + join({"a.txt;b.txt;;c.txt;d.txt", crlf, lf, open, "\r\n"})},
      {"fetchfails", std::string(1, static_cast<char>(1 | 2 << 3)) + '\0' + join({"a.txt;b.txt", crlf, lf, "", ""})},
      {"overcap", none + '\x02' + join({"a.txt;b.txt", crlf, lf, "", ""})},
      {"nofile", none + '\0' + join({";;", "", "", "", ""})},
  };
}
