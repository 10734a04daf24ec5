// Feeds arbitrary bytes to the date-range probes and the data-file readers.
//
// Input: byte 1 chooses one reader call (a case below), byte 2 its switches
// (bit 0 fills missing values from the climatology), byte 3 the length of
// the request in days (0..31) and byte 4 its offset from the first day the
// file's header names; the rest becomes every data file that call reads.
// The files live in the scratch directory in memory and are rewritten only
// when their bytes change.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fileio.h"
#include "basin/readdata.h"
#include "testsupport/datafiles.h"
#include "testsupport/fuzzing.h"
#include "testsupport/messages.h"

namespace {

void quiet(std::string_view) {}

// The lake directory; STC (7 land subbasins) has a sound AREA file.
testsupport::fuzz::Scratch& lakedir() {
  static testsupport::fuzz::Scratch& dir = testsupport::fuzz::Scratch::get();
  static const bool area = [] {
    const std::vector<float> areas{1.0e9f, 2.0e9f, 3.0e9f, 4.0e9f, 5.0e9f, 6.0e9f, 7.0e9f, 1.1e9f};
    testsupport::writeareafile(dir / "AREA.STC", areas);
    return true;
  }();
  (void)area;
  return dir;
}

void writeas(std::string_view bytes, std::initializer_list<std::string_view> names) {
  for (const auto name : names) lakedir().put(name, bytes);
}

// Every call starts from a clean state, as a program does.
void clean(bool fillrun = false, bool fillmet = false) {
  testsupport::resetcore();
  errorprocess::setsink(&quiet);
  readdata::state.rd_fillrunmissing = fillrun;
  readdata::state.rd_fillmetmissing = fillmet;
}

constexpr std::array<std::string_view, 4> probetypes{"NNCLM", "MDPRV", "SUM", "ZSEVAPPR"};
constexpr std::array<std::string_view, 4> probefiles{"SUP01.CLM", "SUPMD.PRV", "SUP01.SUM",
                                                     "ZSEVAPPR.SUP"};

}  // namespace

// The number of cases (byte 1 is taken modulo it).
constexpr int ncases = 16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int which = data[0] % ncases;
  const bool fill = (data[1] & 1) != 0;
  const int sub = (data[1] >> 1) % 4;
  const int32_t length = data[2] % 32;
  const int32_t offset = static_cast<int8_t>(data[3]);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::string dir = lakedir().dir();

  int32_t base = 730426;
  if (bytes.size() >= 6) base = basin::getle<int32_t>(bytes.data(), 2);
  const int64_t s = std::clamp<int64_t>(int64_t{base} + offset, INT32_MIN + 100, INT32_MAX - 100);
  const auto startseq = static_cast<int32_t>(s);
  const int32_t endseq = startseq + length - 1;
  std::vector<float> cells(32 * 16);
  const auto table = [&](std::size_t cols) { return readdata::Table(cells, cols); };
  int32_t f = 0;
  int32_t l = 0;

  switch (which) {
    case 0:
      writeas(bytes, {probefiles[static_cast<std::size_t>(sub)]});
      clean();
      readdata::getse3(probetypes[static_cast<std::size_t>(sub)], "SUP",
                       sub == 1 ? "MD" : "01", f, l, dir);
      break;
    case 1:
      writeas(bytes, {probefiles[static_cast<std::size_t>(sub)]});
      clean();
      readdata::getse2(probefiles[static_cast<std::size_t>(sub)], f, l, dir);
      break;
    case 2:
      writeas(bytes, {"SUP01.CLM", "SUP01.PRV"});
      clean();
      readdata::getstartendmet("SUP", "land", dir, f, l);
      break;
    case 3:
      writeas(bytes, {"SUP01.SUM"});
      clean(fill);
      readdata::readrun3(startseq, endseq, table(6), "SUP", 1, dir);
      break;
    case 4:
      writeas(bytes, {"SUPALL.SUM"});
      clean(fill);
      readdata::readrun2(startseq, endseq, table(7), "SUP", "ALL", dir);
      break;
    case 5:
      writeas(bytes, {"ZSEVAP.SUP", "ZSEVAPPR.SUP"});
      clean();
      readdata::readevpchoose(startseq, endseq, table(16), "SUP", dir);
      break;
    case 6:
      writeas(bytes, {"ZSEVAPPR.SUP"});
      clean();
      readdata::readevpchoose(startseq, endseq, table(3), "ZSEVAPPR.SUP", dir);
      break;
    case 7:
      writeas(bytes, {"SUP01.CLM", "SUP01.PRV"});
      clean(false, fill);
      readdata::readmet3(startseq, endseq, table(3), "SUP", 1, dir);
      break;
    case 8:
      writeas(bytes, {"SUPMD.CLM", "SUPMD.PRV"});
      clean(false, fill);
      readdata::readmetlakesub(startseq, endseq, table(4), "SUP", "md", dir);
      break;
    case 9:
      writeas(bytes, {"SUPMD.PRV"});
      clean(false, fill);
      readdata::readmet1(startseq, endseq, table(2), "SUPMD.PRV", dir);
      break;
    case 10:
    case 11:
      // Every subbasin file of STC holds the input.
      writeas(bytes, {"STC00.CLM", "STC00.PRV", "STC01.CLM", "STC01.PRV", "STC02.CLM",
                      "STC02.PRV", "STC03.CLM", "STC03.PRV", "STC04.CLM", "STC04.PRV",
                      "STC05.CLM", "STC05.PRV", "STC06.CLM", "STC06.PRV", "STC07.CLM",
                      "STC07.PRV"});
      clean(false, fill);
      if (which == 10) {
        readdata::readmet2(startseq, endseq, table(4), "STC", "BASN", dir);
      } else {
        readdata::readlandmet(startseq, endseq, table(3), "STC", dir);
      }
      break;
    case 12:
      // SUP's AREA file holds the input too.
      writeas(bytes, {"AREA.SUP", "SUP01.CLM", "SUP01.PRV"});
      clean();
      readdata::readmet2(startseq, endseq, table(3), "SUP", "01", dir);
      break;
    case 13:
      writeas(bytes, {"SUP01.SUM"});
      clean(true, true);
      readdata::fillrun3(length * 12 + 1, sub + 1, "SUP", 1, dir);
      break;
    case 14:
      writeas(bytes, {"SUP01.CLM"});
      clean(true, true);
      readdata::fillmet3(length * 12 + 1, sub + 1, "SUP", 1, dir);
      break;
    default:
      writeas(bytes, {"SUP01.SUM"});
      clean();
      readdata::readrundataformissing("SUP", "01", dir);
      break;
  }
  clean();
  return 0;
}
