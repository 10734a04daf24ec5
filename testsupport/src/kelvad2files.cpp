/*
 * Builds test inputs in fixed layouts: binary quantile tables of 4-byte little-endian floats,
 * monthly quantile text, evaporation parameter files, length lines and subbasin parameter files.
 * Each has a builder for lines or bytes and a writer; the text writers store lines with CRLF ends
 * through writecrlf.
 */
#include "testsupport/kelvad2files.h"

#include <algorithm>
#include <string_view>

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "outside/forecastchain.h"
#include "testsupport/tempdir.h"

namespace testsupport {

// Day varies fastest, then quantile, then level, so value(d, q, l) lands at (l-1)*nq*366 +
// (q-1)*366 + d-1. With nq 2, day 1 of quantile 2 at level 1 sits at index 366.
std::vector<float> quantiletable(int32_t nq, const std::function<float(int32_t, int32_t, int32_t)>& value) {
  std::vector<float> records;
  records.reserve(static_cast<std::size_t>(366 * nq * 9));
  for (int32_t l = 1; l <= 9; ++l) {
    for (int32_t q = 1; q <= nq; ++q) {
      for (int32_t d = 1; d <= 366; ++d) records.push_back(value(d, q, l));
    }
  }
  return records;
}

void writequantiletable(const std::filesystem::path& p, std::span<const float> records) {
  std::string bytes(records.size() * 4, '\0');
  // Record k takes bytes 4k to 4k+3, so the file size is four times the record count.
  for (std::size_t k = 0; k < records.size(); ++k) basin::putle<float>(bytes.data(), 4 * k, records[k]);
  writefile(p, bytes);
}

std::vector<std::string> monthquantilelines(const std::function<float(int32_t, int32_t)>& value) {
  static const basin::ff::Format line("(A9, 9E13.6E2)");
  static const char* const labels[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::vector<std::string> lines;
  for (int32_t m = 1; m <= 12; ++m) {
    std::string label = labels[m - 1];
    // Each month label is space-padded to nine characters to fill the A9 field, followed by
    // value(m, 1) through value(m, 9).
    label.resize(9, ' ');
    lines.push_back(line.write(label, value(m, 1), value(m, 2), value(m, 3), value(m, 4), value(m, 5),
                               value(m, 6), value(m, 7), value(m, 8), value(m, 9)));
  }
  return lines;
}

void writemonthquantiles(const std::filesystem::path& p, const std::function<float(int32_t, int32_t)>& value) {
  writecrlf(p, monthquantilelines(value));
}

std::vector<std::string> evpparamlines(const EvpParam& e) {
  static const basin::ff::Format date("(2I3, I5)");
  static const basin::ff::Format i11("(I11)");
  static const basin::ff::Format param("(F10.4, 4X, 'parameter ', I2.2)");
  std::vector<std::string> lines;
  lines.push_back(e.version + "  Lake evaporation model parameters");
  for (int32_t k = 2; k <= 14; ++k) lines.push_back(param.write(0.25 * k, k));
  lines.push_back(date.write(e.runstart.day, e.runstart.month, e.runstart.year) + "   run start");
  lines.push_back(date.write(e.runend.day, e.runend.month, e.runend.year) + "   run end");
  for (int32_t k = 17; k <= 23; ++k) lines.push_back(param.write(0.25 * k, k));
  lines.push_back(i11.write(e.groups));
  for (int32_t g = 1; g <= e.groups; ++g) {
    // Group g adds parameters numbered 10g + k holding g + 0.1k, so group 2 gives parameters 21,
    // 22 and 23 with 2.1, 2.2 and 2.3.
    for (int32_t k = 1; k <= 3; ++k) lines.push_back(param.write(g + 0.1 * k, 10 * g + k));
  }
  return lines;
}

void writeevpparam(const std::filesystem::path& p, const EvpParam& e) { writecrlf(p, evpparamlines(e)); }

std::string lengthline(int32_t months, std::string_view label) { return outside::lengthline(months, label); }

void writelengthfile(const std::filesystem::path& p, int32_t months, std::string_view label) {
  writecrlf(p, {lengthline(months, label)});
}

std::vector<std::string> subbasinparamlines(const SubbasinParam& s) {
  static const basin::ff::Format e("(E13.6E2)");
  // Four header lines (name, area, two text lines) precede one E13.6 line per parameter.
  std::vector<std::string> lines{s.name, e.write(s.area), "Runoff model parameters", "of one subbasin"};
  for (float p : s.params) lines.push_back(e.write(p));
  return lines;
}

void writesubbasinparam(const std::filesystem::path& p, const SubbasinParam& s) {
  writecrlf(p, subbasinparamlines(s));
}

}  // namespace testsupport
