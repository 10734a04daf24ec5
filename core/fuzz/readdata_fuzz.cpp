// Feeds arbitrary bytes to the date-range probes and the data-file readers.
// The first byte chooses a group of readers; the bytes become the data files
// that group reads (all of them at once), and the request is placed around
// the first day the bytes' header names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/fileio.h"
#include "basin/readdata.h"
#include "testsupport/datafiles.h"
#include "testsupport/messages.h"
#include "testsupport/tempdir.h"

namespace {

void quiet(std::string_view) {}

// The lake directory; STC (7 land subbasins) has a sound AREA file.
const testsupport::TempDir& lakedir() {
  // Made once per process and kept for every input, so later inputs find the files that earlier
  // ones wrote.
  static const testsupport::TempDir dir(false);
  // Runs once, so the AREA file is written only on the first call.
  static const bool area = [] {
    const std::vector<float> areas{1.0e9f, 2.0e9f, 3.0e9f, 4.0e9f, 5.0e9f, 6.0e9f, 7.0e9f, 1.1e9f};
    testsupport::writeareafile(dir / "AREA.STC", areas);
    return true;
  }();
  (void)area;
  return dir;
}

// Every named file gets the same bytes, so each reader in a group reads the input under its own
// name.
void writeas(std::string_view bytes, std::initializer_list<std::string> names) {
  for (const auto& name : names) testsupport::writefile(lakedir() / name, bytes);
}

// Every call starts from a clean state, as a program does.
void clean(bool fillrun = false, bool fillmet = false) {
  testsupport::resetcore();
  errorprocess::setsink(&quiet);
  // The flags choose whether the run and met readers fill missing values; they are set anew after
  // each reset.
  readdata::state.rd_fillrunmissing = fillrun;
  readdata::state.rd_fillmetmissing = fillmet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // An empty input has no byte to choose a group.
  if (size < 1) return 0;
  // Byte 13 gives group 1; 5, 11 and so on give the default group, which also uses the whole byte
  // as a seed.
  const int group = data[0] % 6;
  const uint8_t seed = data[0];
  ++data;
  --size;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string dir = lakedir().dir();

  // This start is used for inputs under 6 bytes; otherwise the day comes from the four bytes getle
  // reads at offset 2, where the header names its first day.
  int32_t base = 730426;
  if (size >= 6) base = basin::getle<int32_t>(data, 2);
  // The last byte shifts the start by -128 to 127 and the one before sets 0 to 63 days; 0xFE and
  // 70 give -2 and 6 days, and a length of 0 makes endseq one day before startseq.
  const int32_t offset = size >= 1 ? static_cast<int8_t>(data[size - 1]) : 0;
  const int32_t length = size >= 2 ? data[size - 2] % 64 : 1;
  // The sum is taken in 64 bits and clamped with a margin, so neither it nor endseq, at most 62
  // days on, overflows int32.
  const int64_t s = std::clamp<int64_t>(int64_t{base} + offset, INT32_MIN + 100, INT32_MAX - 100);
  const auto startseq = static_cast<int32_t>(s);
  const int32_t endseq = startseq + length - 1;
  // 1024 cells hold 64 rows of the widest table, 16 columns.
  std::vector<float> cells(64 * 16);
  const auto table = [&](std::size_t cols) { return readdata::Table(cells, cols); };
  // The probes put the first and last day they find here; nothing reads them afterwards.
  int32_t f = 0;
  int32_t l = 0;

  switch (group) {
    case 0:
      writeas(bytes, {"SUP01.CLM", "SUPMD.PRV", "SUP01.SUM", "ZSEVAPPR.SUP", "SUP01.PRV"});
      for (std::string_view type : {"NNCLM", "MDPRV", "SUM", "ZSEVAPPR"}) {
        clean();
        readdata::getse3(type, "SUP", "01", f, l, dir);
      }
      for (const char* name : {"SUP01.CLM", "SUPMD.PRV", "SUP01.SUM", "ZSEVAPPR.SUP"}) {
        clean();
        readdata::getse2(name, f, l, dir);
      }
      clean();
      readdata::getstartendmet("SUP", "land", dir, f, l);
      break;
    case 1:
      writeas(bytes, {"SUP01.SUM", "SUPALL.SUM"});
      // Each reader runs twice, without and with filling of missing values.
      for (bool fill : {false, true}) {
        clean(fill);
        readdata::readrun3(startseq, endseq, table(6), "SUP", 1, dir);
        clean(fill);
        readdata::readrun2(startseq, endseq, table(7), "SUP", "ALL", dir);
      }
      break;
    case 2:
      writeas(bytes, {"ZSEVAP.SUP", "ZSEVAPPR.SUP"});
      clean();
      readdata::readevpchoose(startseq, endseq, table(16), "SUP", dir);
      clean();
      readdata::readevpchoose(startseq, endseq, table(3), "ZSEVAPPR.SUP", dir);
      break;
    case 3:
      writeas(bytes, {"SUP01.CLM", "SUP01.PRV", "SUPMD.CLM", "SUPMD.PRV"});
      for (bool fill : {false, true}) {
        clean(false, fill);
        readdata::readmet3(startseq, endseq, table(3), "SUP", 1, dir);
        clean(false, fill);
        readdata::readmetlakesub(startseq, endseq, table(4), "SUP", "md", dir);
        clean(false, fill);
        readdata::readmet1(startseq, endseq, table(2), "SUPMD.PRV", dir);
      }
      break;
    case 4:
      // The subbasin files hold the input, and so does SUP's AREA file.
      writeas(bytes, {"STC00.CLM", "STC00.PRV", "STC01.CLM", "STC01.PRV", "STC02.CLM",
                      "STC02.PRV", "STC03.CLM", "STC03.PRV", "AREA.SUP", "SUP01.CLM",
                      "SUP01.PRV"});
      // Subbasins 04 to 07 get copies of 01's files, so all seven land subbasins exist.
      for (int k = 4; k <= 7; ++k) {
        const std::string stem = "STC0" + std::to_string(k);
        std::filesystem::copy_file(lakedir() / "STC01.CLM", lakedir() / (stem + ".CLM"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(lakedir() / "STC01.PRV", lakedir() / (stem + ".PRV"),
                                   std::filesystem::copy_options::overwrite_existing);
      }
      for (bool fill : {false, true}) {
        clean(false, fill);
        readdata::readmet2(startseq, endseq, table(4), "STC", "BASN", dir);
        clean(false, fill);
        readdata::readlandmet(startseq, endseq, table(3), "STC", dir);
      }
      clean();
      readdata::readmet2(startseq, endseq, table(3), "SUP", "01", dir);
      break;
    default:
      writeas(bytes, {"SUP01.SUM", "SUP01.CLM"});
      clean(true, true);
      // The seed gives a day count from 1 to 200.
      readdata::fillrun3(seed % 200 + 1, 2, "SUP", 1, dir);
      clean(true, true);
      readdata::fillmet3(seed % 200 + 1, 1, "SUP", 1, dir);
      break;
  }
  // The state is reset once more, so nothing of this input reaches the next.
  clean();
  return 0;
}
