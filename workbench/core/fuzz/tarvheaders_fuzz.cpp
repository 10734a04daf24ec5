// Feeds arbitrary bytes to the workbench's readers of the basin header
// files (BSNNM, EBSNNM) and of the header of the model data files, and to
// its patches of the header records.
//
// Input: byte 1 chooses the reader (or patch), byte 2 a record or value;
// the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarv/common/bsnnm.h"
#include "tarv/common/fcstutil.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  auto& s = testsupport::fuzz::Scratch::get();
  const std::string_view bytes = testsupport::fuzz::text(data + 2, size - 2);
  const int which = data[0] % 16;
  const int value = static_cast<int8_t>(data[1]);
  const std::string name = which < 12 ? "BSNNM" : which == 12 ? "EBSNNM" : which == 13 ? "SUPMD.CLM"
                                      : which == 14 ? "SUP01.PRV" : "SUP01.SUM";
  s.put(name, bytes);
  const std::string path = s.dir() + name;
  std::string text;
  int32_t n = 0, a = 0, b = 0, c = 0;
  switch (which) {
    case 0: tarv::GetLakeName(path, text); break;
    case 1: tarv::GetNumSubs(path, n); break;
    case 2: tarv::GetOverLakeCode(path, text); break;
    case 3: tarv::GetBsnnmDate(path, value, n); break;
    case 4: tarv::GetBaseDateSeq(path, n); break;
    case 5: tarv::GetFcstStartDateSeq(path, n); break;
    case 6: tarv::GetFcstEndDateSeq(path, n); break;
    case 7: tarv::GetNewMetDataDateSeq(path, n); break;
    case 8: tarv::GetNewLumpDateSeq(path, n); break;
    case 9:
      if (tarv::GetProvEndDateSeq(path, n)) tarv::SetBsnnmDate(path, 3 + value % 8, n + value);
      break;
    case 10:
      tarv::SetNewLumpDataDateSeq(path, 730426 + value);
      tarv::SetNewMetDataDateSeq(path, 730426 * value);
      break;
    case 11: tarv::WriteNewPD(path, value * 9); break;
    case 12:
      tarv::FcstUtil::GetProvDataEndDate_Evap(s.dir(), n);
      tarv::FcstUtil::GetProvDataEndDate_Run(s.dir(), n);
      break;
    case 13:
    case 14: tarv::FcstUtil::GetMetFileDateLimits(path, a, b); break;
    default: tarv::FcstUtil::GetSumFileDateLimits(path, a, b, c); break;
  }
  return 0;
}
