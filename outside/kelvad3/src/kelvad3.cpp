// The stand-in of Kelvad3: the historical statistics over the outside chain
// of the lake directory, and the outlook tables by Sandor's own driver.
#include <filesystem>
#include <string>
#include <vector>

#include "kelvad3.h"
#include "outlook/sandor_main.h"
#include "outside/forecastchain.h"
#include "outside/standin.h"

namespace {

namespace fs = std::filesystem;
using outside::standin::Call;

}  // namespace

extern "C" {

void phistdat_(int32_t* status, int32_t* handle, int32_t* tstepcode, int32_t* nvals, const char* lake,
               int32_t lakelen) noexcept {
  const int32_t interval = outside::standin::valueof(tstepcode), count = outside::standin::valueof(nvals);
  outside::standin::lakeframe("phistdat_", status, handle, lake, lakelen, [&](const fs::path& dir) {
    return outside::historicalstatistics(dir, interval, count);
  });
}

void sandor_(int32_t* status, int32_t* handle, const char* options, int32_t optionslen) noexcept {
  const int32_t h = handle ? *handle : 0;
  outside::standin::frame("sandor_", status, handle, [&](Call&) -> int32_t {
    // The option fields: interval word, level word, CMS word, lake code.
    const std::string text =
        options && optionslen > 0 ? std::string(options, static_cast<std::size_t>(optionslen)) : std::string();
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', from)) {
      fields.push_back(text.substr(from, bar - from));
      from = bar + 1;
    }
    fields.push_back(text.substr(from));
    int32_t errflag = 0;
    sandor_main::do_sandor(errflag, h, fields);
    return errflag;
  });
}

}  // extern "C"
