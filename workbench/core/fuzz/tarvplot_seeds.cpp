// Seeds of the tarvplot target: the outlook tables Sandor writes for the
// target's lake tree (every interval, plain and in cms; the longer ones cut
// short), record limits as the testsupport writer makes them, and a
// damaged table.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "outlook/sandor_main.h"
#include "tarv/common/viewtype.h"
#include "tarvplotlake.h"
#include "testsupport/fuzzing.h"
#include "testsupport/messages.h"
#include "testsupport/plotfiles.h"
#include "testsupport/tempdir.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  auto& s = testsupport::fuzz::Scratch::get();
  testsupport::writeoutlooklake(s.path(), tarvplotlake::spec());
  const std::string lakedir = s.dir() + "STC/";
  const std::string cwd = std::filesystem::current_path().string();
  if (::chdir(lakedir.c_str()) != 0) return {};
  const char* words[5] = {"day", "week", "qtrmonth", "month", "year"};
  std::vector<std::string> plain(5);
  std::string cms;
  for (int di = 0; di < 5; ++di) {
    testsupport::MessageCapture quiet;
    sandor_main::sandrmon_DOS(std::string("sandor ") + words[di] + " quiet");
    plain[static_cast<std::size_t>(di)] = testsupport::fuzz::readback(lakedir + tarvplotlake::tables[di]);
    if (di == 3) {
      sandor_main::sandrmon_DOS("sandor month cms quiet");
      cms = testsupport::fuzz::readback(lakedir + "OTLKMNTH.PRN");
    }
  }
  if (::chdir(cwd.c_str()) != 0) return {};

  testsupport::LimitsBlock runoff{"Total Basin Runoff to Lake (mm)", "", {}};
  runoff.rows = {{"MAX ", {}}, {"MIN ", {}}, {"MEAN", {}}};
  for (int m = 0; m < 12; ++m) {
    runoff.rows[0].values[static_cast<std::size_t>(m)] = 90.0f + static_cast<float>(m);
    runoff.rows[1].values[static_cast<std::size_t>(m)] = 1.0f;
    runoff.rows[2].values[static_cast<std::size_t>(m)] = 30.5f;
  }
  const std::vector<testsupport::LimitsBlock> blocks{runoff};
  const std::string limits = testsupport::crlf(testsupport::limitslines(blocks));

  const auto head = [](tarv::TDataType dt, int di, int nhist) {
    return std::string{static_cast<char>(dt), static_cast<char>(di)} + tarvplotlake::histbytes(nhist);
  };
  std::string damaged = plain[3];
  damaged.resize(damaged.size() / 3);
  // The longer tables cut to fit the target's largest input: their first
  // blocks whole, the last one broken off.
  for (auto& t : plain) {
    if (t.size() > 6000) t.resize(6000);
  }
  return {
      {"day", head(tarv::TDataType::runoff_lake, 0, tarvplotlake::MaxHistPeriods) + join({plain[0], limits, ""})},
      {"week", head(tarv::TDataType::precip_lake, 1, 4) + join({plain[1], "", ""})},
      {"qtrmonth", head(tarv::TDataType::runoff_land, 2, 6) + join({plain[2], limits, ""})},
      {"month", head(tarv::TDataType::runoff_lake, 3, 120) + join({plain[3], limits, ""})},
      {"month_cms", head(tarv::TDataType::runoff_lake, 3, 2) + join({cms, limits, ""})},
      {"year", head(tarv::TDataType::runoff_lake, 4, tarvplotlake::MaxHistPeriods) + join({plain[4], limits, ""})},
      {"damaged", head(tarv::TDataType::runoff_lake, 3, 2) + join({damaged, "", ""})},
  };
}
