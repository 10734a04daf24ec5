// Feeds arbitrary bytes to the plot page's readers: an outlook table
// (OTLK*.PRN, as Sandor writes them and a user may keep them), the record
// limits LIMITS.<lake> and the lake's runoff summary, read with the rest of
// a sound lake tree for one data type and interval.
//
// Input: byte 1 chooses the data type, byte 2 the interval, bytes 3-4 the
// number of history periods (tarvplotlake::histperiods; the top bit: quiet); the
// rest is the table, LIMITS.STC
// and STCALL.SUM (empty: the tree's own), cut at the separator of
// testsupport/fuzzing.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tarv/plots/plotdata.h"
#include "tarv/common/viewtype.h"
#include "tarvplotlake.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  static auto& s = testsupport::fuzz::Scratch::get();
  static const std::string lakedir = [] {
    testsupport::writeoutlooklake(s.path(), tarvplotlake::spec());
    return s.dir() + "STC/";
  }();
  static const std::string allsum = testsupport::fuzz::readback(lakedir + "STCALL.SUM");

  const int dt = data[0] % tarv::NumDataTypes;
  const int di = data[1] % 5;
  int32_t nhist = tarvplotlake::histperiods(data[2], data[3]);
  const bool quiet = data[3] & 0x80;
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data + 4, size - 4), 3);
  s.put(std::string("STC/") + tarvplotlake::tables[di], parts[0]);
  s.put("STC/LIMITS.STC", parts[1]);
  s.put("STC/STCALL.SUM", parts[2].empty() ? std::string_view(allsum) : parts[2]);

  tarv::TPlotData pd([](const std::string&) {});
  pd.AllocateSlot(dt);
  int32_t histstart = 0, otlkstart = 0, otlkend = 0, notlk = 0;
  pd.FillPlotArrays("STC", lakedir, quiet, static_cast<tarv::TDataType>(dt),
                    static_cast<tarv::TDataInterval>(di), dt, histstart, otlkstart, otlkend, nhist,
                    notlk);
  if (di == 3) {
    std::vector<std::string> list;
    pd.GetOtlkDataTypes(lakedir, "STC", tarv::TDataInterval::monthly, quiet, list);
  }
  return 0;
}
