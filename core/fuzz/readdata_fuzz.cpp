// Feeds arbitrary bytes to the date-range probes and the data-file readers:
// the bytes become every data file of one lake directory, and the request
// is placed around the first day the bytes' header names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fileio.h"
#include "basin/readdata.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"

namespace {

void quiet(std::string_view) {}

const testsupport::TempDir& lakedir() {
  static const testsupport::TempDir dir(false);
  return dir;
}

void writeall(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"SUP01.CLM", "SUP01.PRV", "SUPMD.CLM", "SUPMD.PRV", "SUP01.SUM",
                           "SUPALL.SUM", "ZSEVAP.SUP", "ZSEVAPPR.SUP", "SUP00.CLM", "SUP00.PRV",
                           "AREA.SUP"}) {
    testsupport::writefile(lakedir() / name, bytes);
  }
}

// Every call starts from a clean state, as a program does.
void clean() {
  testsupport::resetcore();
  errorprocess::setsink(&quiet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  writeall(data, size);
  const std::string dir = lakedir().dir();

  int32_t base = 730426;
  if (size >= 6) base = basin::getle<int32_t>(data, 2);
  const int32_t offset = size >= 1 ? static_cast<int8_t>(data[size - 1]) : 0;
  const int32_t length = size >= 2 ? data[size - 2] % 64 : 1;
  const int64_t s = std::clamp<int64_t>(int64_t{base} + offset, INT32_MIN + 100, INT32_MAX - 100);
  const auto startseq = static_cast<int32_t>(s);
  const int32_t endseq = startseq + length - 1;
  std::vector<float> cells(64 * 16);

  int32_t f = 0;
  int32_t l = 0;
  for (std::string_view type : {"NNCLM", "MDPRV", "SUM", "ZSEVAPPR"}) {
    clean();
    readdata::getse3(type, "SUP", "01", f, l, dir);
  }
  clean();
  readdata::getse2("SUP01.SUM", f, l, dir);
  clean();
  readdata::getstartendmet("SUP", "md", dir, f, l);

  for (bool fill : {false, true}) {
    clean();
    readdata::state.rd_fillrunmissing = fill;
    readdata::readrun3(startseq, endseq, readdata::Table(cells, 6), "SUP", 1, dir);
    clean();
    readdata::state.rd_fillrunmissing = fill;
    readdata::readrun2(startseq, endseq, readdata::Table(cells, 7), "SUP", "ALL", dir);
  }
  clean();
  readdata::readevpchoose(startseq, endseq, readdata::Table(cells, 16), "SUP", dir);
  clean();
  readdata::readevpchoose(startseq, endseq, readdata::Table(cells, 3), "ZSEVAP.SUP", dir);
  clean();
  return 0;
}
