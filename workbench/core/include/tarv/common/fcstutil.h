// FcstUtil: the period arithmetic and file-date lookups of the forecast run,
// the SIMULATE page and the plots: provisional-data ends, quarter-month
// bounds and stepping, counts of whole periods, and the first and last day
// of binary model data files.
//
// These routines are the workbench's own (namespace tarv::FcstUtil); the
// basin data library's fcstutil is another module. Nothing here keeps
// state; the one message goes through the caller's status sender.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarv/common/mytypes.h"
#include "tarv/common/statussender.h"

namespace tarv::FcstUtil {

// End of provisional data (record 4) of Dir's BSNNM or EBSNNM; NoDateSeq
// (-9999999) when Dir has fewer than 3 characters or the file cannot be read.
void GetProvDataEndDate_Run(std::string_view Dir, std::int32_t& ProvEnd);
void GetProvDataEndDate_Evap(std::string_view Dir, std::int32_t& ProvEnd);

// The earliest provisional-data end (BSNNM and EBSNNM, values above 0) of the
// lakes 1..7 selected in DoLake, in the lake directories of Cfg. When there
// is none: the message "Unable to get provisional data end date with
// configuration info." and -9999999.
std::int32_t GetCommonProvDataEndDate(const IdxArray<bool, 1, 7>& DoLake, const CfgDirectories& Cfg,
                                      const StatusSender& Send);

// Last days of the four quarter-months, from index 0; Qtr is left as it is
// for a month length other than 28..31 (a year of 0 or less).
void GetQtrMonthBounds(std::int32_t Year, std::int32_t Month, std::array<std::int32_t, 4>& Qtr);
// Quarter-month 1..4 of the day.
std::int32_t GetQtrMonthNumber(std::int32_t SeqNum);
// First day of quarter-month Qtr (1..5; 5 gives the day after the month's
// last day); -1 for another Qtr.
std::int32_t GetQtrMonthStartDay(std::int32_t Year, std::int32_t Month, std::int32_t Qtr);
// Steps one quarter-month back.
void DecrementQtrMonth(std::int32_t& Year, std::int32_t& Month, std::int32_t& Qtr);

// Whole weeks (7-day blocks from Start), quarter-months, calendar months and
// calendar years in the inclusive range; 0 or negative when there is none.
std::int32_t GetNumberOfFullWeeks(std::int32_t Start, std::int32_t Finish);
std::int32_t GetNumberOfFullQtrMons(std::int32_t Start, std::int32_t Finish);
std::int32_t GetNumberOfFullMonths(std::int32_t Start, std::int32_t Finish);
std::int32_t GetNumberOfFullYears(std::int32_t Start, std::int32_t Finish);

// First and last day of a meteorology file <lake>NN.CLM or .PRV (the last day
// at byte 8 for <lake>MD files, else at byte 6). False, outputs unchanged,
// when the file cannot be read or is shorter than 16 bytes.
bool GetMetFileDateLimits(std::string_view FName, std::int32_t& SSeq, std::int32_t& ESeq);
// The three header values of a runoff summary file (bytes 2, 12 and 16);
// false, outputs unchanged, when it cannot be read or is shorter than 24 bytes.
bool GetSumFileDateLimits(std::string_view FName, std::int32_t& SSeq, std::int32_t& VSeq, std::int32_t& TSeq);

}  // namespace tarv::FcstUtil
