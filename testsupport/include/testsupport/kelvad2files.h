// Writers of the files that Kelvad2's steps read besides the basin data
// files: the climatological quantile tables STOQUANT.<lake> and
// EVPQUANT.<lake>, the monthly quantile tables RUNQUANT.<lake> and
// NBSQUANT.<lake>, the evaporation model's parameter file EVPPARAM.<lake>
// and the forecast length file LENGTH.<lake>.
#pragma once

#include <array>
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

// RUNQUANT.<lake> and NBSQUANT.<lake>: 12 lines, January to December, each a
// label in columns 1-9 (the month's first three letters, blank-padded), then
// the nine quantile levels value(month, level), level 1..9, "(9E13.6E2)".
std::vector<std::string> monthquantilelines(const std::function<float(int32_t, int32_t)>& value);
void writemonthquantiles(const std::filesystem::path& p, const std::function<float(int32_t, int32_t)>& value);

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

// A subbasin parameter file of the runoff model, PARAM<nn>.<lake>: line 1
// the subbasin name, line 2 its area "(E13.6E2)", lines 3 and 4 labels that
// no step reads, lines 5-14 the ten parameters "(E13.6E2)".
struct SubbasinParam {
  std::string name = "Subbasin";
  float area = 1.0e9f;
  std::array<float, 10> params{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
};
std::vector<std::string> subbasinparamlines(const SubbasinParam& s);
void writesubbasinparam(const std::filesystem::path& p, const SubbasinParam& s);

}  // namespace testsupport
