// SimFile: the SIMULATE file that fixes a lake's forecast start, partial
// historical start, forecast length and scenario years.
//
// One-lake form, as the workbench writes it (CRLF line ends):
//   1     lake name in upper case (the basin header's 10 characters)
//   2     " dd mm yyyy" + "     Forecast start date"
//   3     " dd mm" + "          Partial Historical start date"
//   4     " dd mm yyyy" + "     Date of forecast"
//   5     length in months right-aligned in 5 + "        Forecast length (months)"
//   6     N right-aligned in 4 + "         Number of Simulation Time Series/ Historical Start Years"
//   7..   one scenario year a line
// The older multi-lake form is also read: line 1 holds a count n (characters
// 1-3), n lake names follow, then the date lines; its number of years stands
// in characters 1-3 (in the one-lake form in characters 2-4).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/common/mytypes.h"
#include "tarv/common/statussender.h"

namespace tarv {

// At most this many lake names and scenario years are read.
inline constexpr std::int32_t MaxSimFileLakes = 10;
inline constexpr std::int32_t MaxSimFileYears = 100;

// The text of a one-lake SIMULATE file. HStart is "MatchFcstStart" (any case:
// the forecast start's day and month) or "MM/DD"; every entry of YearList
// above 0 is a scenario year, in list order; TodaySeq is the date of the
// forecast.
std::string SimulateFileText(std::string_view LakeName, std::int32_t FStartDate, std::string_view HStart,
                             std::int32_t FcstLen, std::span<const std::int32_t> YearList, std::int32_t TodaySeq);

// Logs "Building SIMULATE file: [FName]" and writes the file (replacing an
// existing one whole), dated Today. On failure ErrNum is nonzero and ErrMsg
// "Error creating SIMULATE file [FName]"; both are cleared first.
void MakeNewSimulateFile(std::string_view FName, std::string_view LakeName, std::int32_t FStartDate,
                         std::string_view HStart, std::int32_t FcstLen, std::span<const std::int32_t> YearList,
                         std::string& ErrMsg, std::int32_t& ErrNum, const StatusSender& Send,
                         const TodayClock& Today);

// Reads a SIMULATE file of either form into SimInfo. A file that cannot be
// opened gives false without a message (the caller reports); a missing
// line, a field that is not a number, a date without a day sequence number,
// more than 10 lake names or more than 100 years (or fewer than 0) give
// "Error reading from FileName" and false.
bool ReadSimulateFile(std::string_view FileName, TSimFileInfo& SimInfo, const StatusSender& Send);

// 0 and the file's forecast start in FStrt, or -1 when the file cannot be read.
std::int32_t GetSimFileFcstStartDate(std::string_view FileName, std::int32_t& FStrt, const StatusSender& Send);

// ---- The outlook weights file (OTLKWGTS.<lake>) against the scenario years.

// The scenario years of an outlook weights file as the outlook programs take
// them: after a title line and a heading, one "(I6, F10.6)" line a year, up
// to the first line that does not read or the 90th year; years outside
// 1000..2999 are passed over. False when the file cannot be read or ends
// before its heading.
bool ReadWeightsYears(std::string_view FileName, std::vector<std::int32_t>& Years);

// Why the scenario years of a SIMULATE file (SimYears, from SimFile) and of
// a weights file (WeightsYears, from WeightsFile) do not make one outlook:
// no lines when they are the same years; else "The scenario years of " +
// SimFile + " and " + WeightsFile + " do not agree!", then "Years not in " +
// the file + ": " and the years that file lacks, for each side that lacks
// any.
std::vector<std::string> ScenarioYearsMismatch(std::string_view SimFile, std::vector<std::int32_t> SimYears,
                                               std::string_view WeightsFile,
                                               std::vector<std::int32_t> WeightsYears);

}  // namespace tarv
