/*
 * Writes the small files a lake directory needs in tests: FORECAST.CFG, SIMULATE, the BSNNM and
 * EBSNNM basin headers, and a minimal CLM data file. Text files go out with CRLF line ends through
 * writecrlf. A basin header is built from eleven 12-byte records, with the dates taken in record
 * order through BasinHeader::daterecord. The runoff and evaporation headers differ only in their
 * second, program record.
 */
#include "testsupport/lakefiles.h"

#include <stdexcept>

#include "basin/fcstutil.h"
#include "basin/basinheader.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "testsupport/datafiles.h"
#include "testsupport/tempdir.h"

namespace testsupport {

namespace {

// Cuts or space-pads to exactly n characters, so "AB" with n 4 gives "AB  ".
std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(s.size(), n)));
  r.resize(n, ' ');
  return r;
}

// " dd mm yyyy"
std::string datetext(const Dmy& d) {
  // Zero-padded fields mean 5 Mar 2024 reads " 05 03 2024".
  static const basin::ff::Format f("(1X, I2.2, 1X, I2.2, 1X, I4.4)");
  return f.write(d.day, d.month, d.year);
}

}  // namespace

void writecrlf(const std::filesystem::path& p, const std::vector<std::string>& lines) {
  writefile(p, crlf(lines));
}

void writeforecastcfg(const std::filesystem::path& p,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<std::string> lines;
  // Each entry becomes one key=value line, in the order given.
  for (const auto& [key, value] : entries) lines.push_back(key + "=" + value);
  writecrlf(p, lines);
}

void writeforecastcfg(const std::filesystem::path& p, const std::map<int32_t, std::string>& lakedirs,
                      std::string_view levdir) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [lake, dir] : lakedirs) {
    // Lake numbers 1..8 index cfgkeys from zero, and the map yields them in ascending order; any
    // other number throws.
    if (lake < 1 || lake > 8) throw std::invalid_argument("FORECAST.CFG names lakes 1..8 only");
    entries.emplace_back(std::string(fcstutil::cfgkeys[static_cast<std::size_t>(lake - 1)]), dir);
  }
  // LEVDIR, when given, always comes after the lake entries.
  if (!levdir.empty()) entries.emplace_back("LEVDIR", std::string(levdir));
  writeforecastcfg(p, entries);
}

std::vector<std::string> simulatelines(const Simulate& sim) {
  static const basin::ff::Format phs("(1X, I2.2, 1X, I2.2)");
  static const basin::ff::Format i5("(I5)");
  static const basin::ff::Format i4("(I4)");
  std::vector<std::string> lines;
  // The lake name is passed through vorneutil::capsof and fitted to 10 columns.
  lines.push_back(padded(vorneutil::capsof(sim.lakename), 10));
  lines.push_back(datetext(sim.fcststart) + "     Forecast start date");
  lines.push_back(phs.write(sim.phsday, sim.phsmonth) + "          Partial Historical start date");
  lines.push_back(datetext(sim.fcstdate) + "     Date of forecast");
  lines.push_back(i5.write(sim.fcstlength) + "        Forecast length (months)");
  std::vector<int32_t> years;
  for (int32_t y : sim.years) {
    // Years of zero or less are dropped before counting, so the count line matches the year lines
    // that follow it.
    if (y > 0) years.push_back(y);
  }
  lines.push_back(i4.write(static_cast<int32_t>(years.size())) +
                  "         Number of Simulation Time Series/ Historical Start Years");
  for (int32_t y : years) lines.push_back(i4.write(y));
  return lines;
}

void writesimulate(const std::filesystem::path& p, const Simulate& sim) {
  writecrlf(p, simulatelines(sim));
}

// Maps header records 3..10 to the date fields in this order; any other record number throws
// out_of_range.
const Dmy& BasinHeader::daterecord(int32_t record) const {
  switch (record) {
    case 3: return basedate;
    case 4: return provend;
    case 5: return fcststart;
    case 6: return fcstend;
    case 7: return plotstart;
    case 8: return newmet;
    case 9: return newlump;
    case 10: return lumpdate;
    default: throw std::out_of_range("date records are 3..10");
  }
}

namespace {

std::string headerbytes(const BasinHeader& h, const std::string& record2) {
  namespace bh = basin::basinheader;
  std::string b;
  // Record 1 is the padded lake name, record 2 the program record, records 3..10 the dates and
  // record 11 empty.
  b += bh::record(padded(h.lakename, bh::textlength));
  b += bh::record(record2);
  for (int32_t k = 3; k <= 10; ++k) {
    const Dmy& d = h.daterecord(k);
    b += bh::record(bh::composedate({d.day, d.month, d.year}));
  }
  b += bh::record("");
  // Eleven 12-byte records make 132 bytes; any other size throws.
  if (b.size() != 132) throw std::logic_error("basin header records must be 12 bytes");
  return b;
}

}  // namespace

std::string bsnnmbytes(const BasinHeader& h) {
  // The runoff form carries the subbasin count, the descriptor and the precipitation option padded
  // to four characters.
  return headerbytes(h, basin::basinheader::composeprogram(
                            basin::basinheader::Form::runoff,
                            {h.numsubbasins, h.descriptor, padded(h.precipoption, 4)}));
}

std::string ebsnnmbytes(const BasinHeader& h) {
  // The evaporation form gives zero subbasins and an empty option; it keeps the descriptor.
  return headerbytes(h, basin::basinheader::composeprogram(basin::basinheader::Form::evaporation,
                                                           {0, h.descriptor, ""}));
}

void writebsnnm(const std::filesystem::path& p, const BasinHeader& h) { writefile(p, bsnnmbytes(h)); }

void writeebsnnm(const std::filesystem::path& p, const BasinHeader& h) {
  writefile(p, ebsnnmbytes(h));
}

bool readdescriptor(const std::filesystem::path& p, int32_t& descriptor) {
  return basin::basinheader::readdescriptor(p, descriptor);
}

bool writedescriptor(const std::filesystem::path& p, int32_t descriptor) {
  return basin::basinheader::patchdescriptor(p, descriptor);
}

void writesimlake(const std::filesystem::path& dir, std::string_view code, const Dmy& provend, const Dmy& first,
                  const Dmy& last) {
  std::filesystem::create_directories(dir);
  // Headers are written only when provend has a positive year; otherwise only the CLM file is
  // made.
  if (provend.year > 0) {
    BasinHeader h;
    h.provend = provend;
    writebsnnm(dir / "BSNNM", h);
    writeebsnnm(dir / "EBSNNM", h);
  }
  IntHeader hdr;
  // The CLM file starts at first and holds one day of the values 1, 2, 3, while its header's last
  // day is set to last independently of that length.
  hdr.last = seq(last);
  const std::vector<int16_t> oneday{1, 2, 3};
  writeintfile(dir / (std::string(code) + "01.CLM"), basin::datafiles::Kind::nnclm, seq(first), oneday, hdr);
}

}  // namespace testsupport
