// Seeds of the tarvhist target: the files of the target's lake tree for
// data types of each reader (subbasin, lake surface and lake-wide
// meteorology, runoff, evaporation, lake levels, net basin supply) over
// each interval, with histories up to the longest; the lake-level history
// cut to its first days (a whole one is longer than the inputs).
#include <cstdint>
#include <string>
#include <vector>

#include "tarv/common/viewtype.h"
#include "tarvplotlake.h"
#include "testsupport/fuzzing.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  auto& s = testsupport::fuzz::Scratch::get();
  testsupport::writeoutlooklake(s / "tree", tarvplotlake::histspec());
  const auto file = [&](const std::string& name) { return testsupport::fuzz::readback(s / "tree" / "STC" / name); };
  const auto head = [](tarv::TDataType dt, tarv::TDataInterval di, int32_t nhist, int sub) {
    return std::string{static_cast<char>(dt), static_cast<char>(di)} + tarvplotlake::histbytes(nhist) +
           static_cast<char>(sub);
  };
  using T = tarv::TDataType;
  using I = tarv::TDataInterval;
  const int all = tarvplotlake::subbasins + 1;
  std::string lft = file("LFTSTCPR.INT");
  std::size_t cut = 0;
  for (int line = 0; line < 40 && cut != std::string::npos; ++line) cut = lft.find('\n', cut + 1);
  if (cut != std::string::npos) lft.resize(cut + 1);
  std::vector<testsupport::fuzz::Seed> seeds = {
      {"precip_land_daily", head(T::precip_land, I::daily, 90, 1) +
                                join({file("BSNNM"), file("AREA.STC"), file("STC01.CLM"), file("STC01.PRV"), "", "", ""})},
      {"airtemp_monthly", head(T::landairtemp, I::monthly, tarvplotlake::MaxHistPeriods, 2) +
                              join({"", "", file("STC02.CLM"), file("STC02.PRV"), "", "", ""})},
      {"precip_lake_weekly", head(T::precip_lake, I::weekly, 60, 0) +
                                 join({"", "", file("STC00.CLM"), file("STC00.PRV"), "", "", ""})},
      {"precip_all_qtrmonth", head(T::precip_basn, I::qtrmonthly, 200, all) +
                                  join({"", "", file("STC03.CLM"), file("STC03.PRV"), "", "", ""})},
      {"runoff_monthly", head(T::runoff_lake, I::monthly, 24, 0) + join({file("BSNNM"), file("AREA.STC"), "", "", "", "", ""})},
      {"evap_qtrmonth", head(T::evaporation, I::qtrmonthly, 40, 0) +
                            join({file("BSNNM"), "", "", "", "", file("ZSEVAPPR.STC"), ""})},
      {"level_yearly", head(T::meanlevel, I::yearly, tarvplotlake::MaxHistPeriods, 0) + join({"", "", "", "", "", "", lft})},
      {"nbs_daily", head(T::nbs, I::daily, tarvplotlake::MaxHistPeriods, 4) + join({"", "", "", "", "", "", ""})},
  };
  std::filesystem::remove_all(s / "tree");
  return seeds;
}
