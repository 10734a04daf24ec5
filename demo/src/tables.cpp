// Checks of the outlook tables that Sandor and Brevik write: period lines of
// a label (4, 7 or 10 characters) and nine quantiles of eight columns each;
// CDF_OND blocks of year, weight, value and cumulative probability. A row
// of missing values (-9999.9) is a problem: the demo's data have none.
#include <algorithm>
#include <cctype>

#include "basin/fixedformat.h"
#include "demo/demotree.h"
#include "testsupport/tempdir.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t quantilecolumns = 72;
constexpr std::size_t reportlimit = 5;  // problems reported per kind and table

bool isdigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A period line: a label of 4, 7 or 10 characters that begins with the year.
bool periodline(const std::string& line) {
  if (line.empty() || !isdigit(line[0]) || line.size() <= quantilecolumns) return false;
  const std::size_t label = line.size() - quantilecolumns;
  return label == 4 || label == 7 || label == 10;
}

bool readquantiles(const std::string& line, std::array<float, 9>& q) {
  static const basin::ff::Format nine("(9F8.0)");
  return nine.read(std::string_view(line).substr(line.size() - quantilecolumns), &q[0], &q[1], &q[2], &q[3], &q[4],
                   &q[5], &q[6], &q[7], &q[8]);
}

struct Problems {
  std::vector<std::string> list;
  std::size_t asterisks = 0, unread = 0, decreasing = 0, missing = 0;
  void add(std::size_t& kind, std::size_t line, const std::string& what) {
    if (++kind <= reportlimit) list.push_back("line " + std::to_string(line) + ": " + what);
  }
};

// A value the outlook programs write for a missing one (-9999.9).
bool missingvalue(float v) { return !(v > -9998.0f); }

}  // namespace

std::vector<std::string> checktable(const fs::path& p) {
  if (!fs::exists(p)) return {"missing"};
  const std::vector<std::string> lines = testsupport::readlines(p);
  const bool cdf = p.filename().string().starts_with("CDF_");
  Problems pr;
  std::size_t periods = 0;
  float lastvalue = 0, lastcdf = 0;
  bool inblock = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    const std::size_t no = k + 1;
    if (line.find('*') != std::string::npos) pr.add(pr.asterisks, no, "asterisks: " + line);
    if (cdf) {
      // Year (I5), weight (F7.3), value (F8.2), cumulative probability (F8.5).
      static const basin::ff::Format entry("(I5, F7.3, F8.2, F8.5)");
      if (line == "OctNovDec") {
        inblock = false;
        continue;
      }
      if (line.size() != 28 || !isdigit(line[4])) continue;
      int32_t year = 0;
      float weight = 0, value = 0, c = 0;
      if (!entry.read(line, &year, &weight, &value, &c)) {
        pr.add(pr.unread, no, "does not read: " + line);
        continue;
      }
      if (missingvalue(value)) pr.add(pr.missing, no, "value missing: " + line);
      if (inblock && (value < lastvalue || c < lastcdf)) pr.add(pr.decreasing, no, "decreases: " + line);
      inblock = true;
      lastvalue = value;
      lastcdf = c;
      ++periods;
      continue;
    }
    if (!periodline(line)) continue;
    ++periods;
    std::array<float, 9> q{};
    if (!readquantiles(line, q)) {
      pr.add(pr.unread, no, "does not read: " + line);
      continue;
    }
    if (std::all_of(q.begin(), q.end(), missingvalue)) pr.add(pr.missing, no, "all values missing: " + line);
    for (std::size_t j = 1; j < q.size(); ++j) {
      if (q[j] < q[j - 1]) {
        pr.add(pr.decreasing, no, "quantiles decrease: " + line);
        break;
      }
    }
  }
  if (periods == 0) pr.list.push_back(cdf ? "no scenario-year line" : "no period line");
  return pr.list;
}

std::vector<TableRow> tablerows(const fs::path& p, std::string_view title) {
  std::vector<TableRow> rows;
  bool under = false;
  for (const std::string& line : testsupport::readlines(p)) {
    if (periodline(line)) {
      if (!under) continue;
      TableRow r;
      r.label = line.substr(0, line.size() - quantilecolumns);
      if (readquantiles(line, r.q)) rows.push_back(r);
      continue;
    }
    if (under) break;
    under = line.find(title) != std::string::npos;
  }
  return rows;
}

}  // namespace demo
