// Feeds arbitrary text to the core's splitters of lines read from outside:
// command lines (the programs' words), configuration lines, tab- and
// comma-separated lines, a directory and file name pair, the lake codes,
// and the line splitting of a whole file.
//
// Input: byte 1 chooses the element length the splitters cut to; the rest
// is the text, its first line also taken as a file name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/fileio.h"
#include "basin/vorneutil_text.h"
#include "testsupport/fuzzing.h"
#include "testsupport/messages.h"

namespace {
void quiet(std::string_view) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t elemlen = data[0] % 160;
  const std::string_view text = testsupport::fuzz::text(data + 1, size - 1);
  testsupport::resetcore();
  errorprocess::setsink(&quiet);

  std::array<std::string, 6> words;
  int32_t n = 0;
  vorneutil::parsecmdline(text, words, elemlen, n);
  for (int32_t k = 0; k <= 7; ++k) (void)vorneutil::parsecmdlineonearg(text, k);
  vorneutil::parsetabdelimitedline(text, words, elemlen, n);
  vorneutil::parsecommasepline(text, words, elemlen, data[0] & 1);
  std::string key;
  std::string value;
  vorneutil::parsecfgline(text, key, value, elemlen, elemlen + 1);
  std::string s(text);
  vorneutil::caps(s);
  vorneutil::small(s);
  vorneutil::stripleadingblanks(s);
  (void)vorneutil::trimlen(text);
  (void)vorneutil::stripped(text);

  for (const std::string_view line : basin::splitlines(text)) {
    std::string fp;
    std::string fn;
    vorneutil::processpathandfilename(line.substr(0, line.size() / 2), line.substr(line.size() / 2), fp, fn);
    (void)fcstutil::getlakenumber(line);
    (void)fcstutil::getlevlakenumber(line);
  }
  testsupport::resetcore();
  return 0;
}
