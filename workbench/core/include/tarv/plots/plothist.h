// The history behind an outlook plot: one daily value per day of a date
// range for any plotted quantity, read from the model data files of a lake
// directory, and the record monthly limits of LIMITS.<lake>.
//
//   quantity                                   files read
//   runoff_lake, runoff_land,                  <lake>ALL.SUM (12-byte records);
//   soilmoisture .. totalmoisture              runoff_lake also AREA.<lake>, BSNNM
//   precip_lake .. precip_nbs, landairtemp     <lake>NN.CLM / .PRV, <lake>ALL.CLM / .PRV
//                                              (6-byte records), AREA.<lake>, BSNNM
//   evaporation, watertemp,                    ZSEVAP.<lake>, ZSEVAPPR.<lake>
//   lakeairtemp .. lakeheat                    (64-byte records)
//   meanlevel .. totalsupply                   LFT<lake>PR.INT (text; MIC, HUR and GEO
//                                              read LFTMHUPR.INT)
//   nbs                                        precipitation + runoff - evaporation
//
// The record layouts are those of basin/datafiles.h; the values taken and
// their missing codes are the workbench's own:
//   - -9999 marks a missing day inside a reader (meteorology without enough
//     valid subbasin area, SUM days outside the file, evaporation days outside
//     both files);
//   - -99999 marks a day no reader filled, a day before the first day of a
//     lake-level file and a net basin supply with a missing part;
//   - -999.9 marks a record limit the limits file does not give.
// Later steps treat every value not above -998.99 as missing.
//
// Meteorology: the CLM file is used only when the range starts before the
// base date of BSNNM, the PRV file only when it ends on or after it, and the
// CLM file wins where both hold a day. Subbasins are weighted by area
// (square kilometres; the lake-wide ALL files by 1) and a day needs more
// than 0.5 of valid weight. The over-land air temperature of a subbasin is
// the mean of its two daily temperatures rounded to the nearest hundredth of
// a degree, halves to even; a day on which either temperature is missing is
// missing.
//
// Nothing here touches the basin library's error state. A missing file makes
// its reader return false silently; a file that is shorter than its header
// says, a field that is not a number, a path too long for the system's
// names or a lake with more than 29 subbasins ends the read with a message
// (a log line through the status sink) and false.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "tarv/common/statussender.h"
#include "tarv/common/viewtype.h"

namespace tarv {


inline constexpr float HistNoValue = -99999.0f;  // a day that no reader filled
inline constexpr float HistMissing = -9999.0f;   // MetMiss, RunMiss, EvpMiss
inline constexpr float LimitMissing = -999.9f;   // a record limit not given

// Record lengths of the files read.
inline constexpr int PRVSize = 6;
inline constexpr int SUMSize = 12;
inline constexpr int ZSEVSize = 64;

// Subbasins the meteorology reader holds (the lake surface not counted).
inline constexpr int MaxSubbasins = 29;

// Longest CLM or PRV path the system can name.
inline constexpr std::size_t MaxMetPathLength = 95;

// The lake directory and the status sink of one load.
struct HistSource {
  std::string LakeDir;  // ends in a separator; file names are appended to it
  StatusSender Status;    // may be empty
};

// The daily history of DataType for the days SSeq..ESeq into DataArr
// (element 0 is day SSeq; DataArr holds at least ESeq - SSeq + 1 elements).
// Every day of the range starts at -99999; true when the reader of the type
// succeeded (for nbs, all three).
bool GetDailyHist(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
                  std::span<float> DataArr, std::string_view Bsn);

// The source readers behind GetDailyHist, over the same range and array.
bool ReadSUM(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
             std::span<float> DataArr, std::string_view Bsn);
bool ReadPRV(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
             std::span<float> DataArr, std::string_view Bsn);
bool ReadZSEV(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
              std::span<float> DataArr, std::string_view Bsn);
// Ext "PRV" reads LFT<lake>PR.INT, any other text LFT<lake><first four of
// Ext>.INT; MIC, HUR and GEO read the files of MHU.
bool ReadLFTBS(const HistSource& src, TDataType DataType, int32_t SSeq, int32_t ESeq,
               std::span<float> DataArr, std::string_view Bsn, std::string_view Ext);

// The name of the lake-level file that ReadLFTBS reads.
std::string LFTFileName(std::string_view Bsn, std::string_view Ext);

// The record monthly maximum, minimum and mean of one data type (index 0 is
// January).
struct TRecordLimits {
  std::array<float, 12> Max{};
  std::array<float, 12> Min{};
  std::array<float, 12> Avg{};
};

// Reads the limits of DataType from LIMITS.<Bsn> in LkDir. A file that
// cannot be opened returns false and leaves Limits as it was; otherwise every
// month starts at -999.9, and the block of the data type's outlook row label
// (found after comments are stripped and blanks trimmed, without regard to
// case) fills its MAX, MIN and MEAN rows, each valid field multiplied by
// OtlkUnitConversionFactor. False when no such label line is followed by
// another line.
bool ReadLimits(TDataType DataType, std::string_view LkDir, std::string_view Bsn,
                TRecordLimits& Limits);

// Factor from limits-file values to plot units: 0.1 for runoff_lake,
// precip_nbs, evaporation and nbs, 1 for watertemp .. totalsupply, 0 for the
// types without an outlook row label.
float OtlkUnitConversionFactor(TDataType DataType);

// S before its first "{" (all of S without one).
std::string StripOffComments(std::string_view S);

}  // namespace tarv
