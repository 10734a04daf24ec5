// Writers of the files that Kelvad2's steps read besides the basin data
// files: the climatological quantile tables STOQUANT.<lake> and
// EVPQUANT.<lake>, the evaporation model's parameter file EVPPARAM.<lake>
// and the forecast length file LENGTH.<lake>.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/lakefiles.h"

namespace testsupport {

// Records of a quantile table of nq quantities in file order: value(d, q, l)
// for day of year d = 1..366 (fastest), quantity q = 1..nq, level l = 1..9.
std::vector<float> quantiletable(int32_t nq, const std::function<float(int32_t, int32_t, int32_t)>& value);
// The table as 4-byte little-endian floats (as many records as given).
void writequantiletable(const std::filesystem::path& p, std::span<const float> records);

// The content of an EVPPARAM file: line 1 begins with the version ("CLM"),
// lines 15 and 16 hold the run start and end "(2I3, I5)", line 24 the number
// of three-line groups "(I11)" that follow; the other lines are parameter
// texts of the model.
struct EvpParam {
  std::string version = "CLM";
  Dmy runstart{1, 6, 2020};
  Dmy runend{31, 5, 2021};
  int32_t groups = 2;
};
std::vector<std::string> evpparamlines(const EvpParam& e);
void writeevpparam(const std::filesystem::path& p, const EvpParam& e);

// LENGTH.<lake>: one line of 50 characters and CRLF (52 bytes): the label
// in columns 1-45 (cut or blank-padded), the forecast length in months
// "(I5)" in columns 46-50.
std::string lengthline(int32_t months, std::string_view label = "Length of forecast in months");
void writelengthfile(const std::filesystem::path& p, int32_t months,
                     std::string_view label = "Length of forecast in months");

}  // namespace testsupport
