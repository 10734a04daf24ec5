// Bsnnm: the workbench's accessors of the basin header files BSNNM (runoff
// chain) and EBSNNM (evaporation chain): 12-byte records of 11 characters and
// a line feed (layout in basin/basinheader.h).
//
//   record 1, characters 1-10   lake name (1-3 the lake code)
//   record 2, characters 1-3    number of subbasins
//             characters 4-6    program descriptor (may be negative)
//             characters 7-10   precipitation option, "LAKE" or "BASN"
//   records 3-9, 1-11           dates as day (1-3), month (4-6), year (7-11):
//                               3 base date, 4 end of provisional data,
//                               5 forecast start, 6 forecast end, 7 plot
//                               start, 8 new meteorological data, 9 new
//                               lumped data
//
// Every accessor takes the file's full path ("\" or "/" as separator; the
// name is found without regard to case) and reports nothing: false tells the
// caller to report. Numbers are read as whole integers (leading blanks
// allowed); a blank field is not a number. A patch changes only the bytes of
// its field, and only in a file that holds the whole record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarv {

bool GetLakeName(std::string_view FName, std::string& LakeName);
bool GetNumSubs(std::string_view FName, std::int32_t& Subs);
bool GetOverLakeCode(std::string_view FName, std::string& OTLP);

// Date record RNum (3..10) as a day sequence number; false also for a date
// whose year is 0 or less.
bool GetBsnnmDate(std::string_view FName, std::int32_t RNum, std::int32_t& TheDate);
bool GetBaseDateSeq(std::string_view FName, std::int32_t& Seq);
bool GetProvEndDateSeq(std::string_view FName, std::int32_t& Seq);
bool GetFcstStartDateSeq(std::string_view FName, std::int32_t& Seq);
bool GetFcstEndDateSeq(std::string_view FName, std::int32_t& Seq);
bool GetNewMetDataDateSeq(std::string_view FName, std::int32_t& Seq);
bool GetNewLumpDateSeq(std::string_view FName, std::int32_t& Seq);

// Writes a day sequence number into date record RNum (characters 1-11, as
// "(2I3, I5)"); every other byte stays. False for a number without a date of
// year 1..99999, a file that cannot be opened or one that lacks the record.
bool SetBsnnmDate(std::string_view FName, std::int32_t RNum, std::int32_t TheDate);
bool SetNewMetDataDateSeq(std::string_view FName, std::int32_t Seq);
// Writes record 9 only when the file's own name is BSNNM (any case);
// otherwise nothing is written and the result is false.
bool SetNewLumpDataDateSeq(std::string_view FName, std::int32_t Seq);

enum class TWriteNewPDResult : std::uint8_t {
  Written,    // the descriptor is in place
  NotOpened,  // the file could not be opened; nothing was written
  Failed      // a read or write failed, the file lacks record 2, or the
              // descriptor is outside -99..999
};
// Writes the program descriptor right-aligned into record 2, characters 4-6
// (-9 as " -9"); only those three bytes change.
TWriteNewPDResult WriteNewPD(std::string_view FName, std::int32_t NewPD);

}  // namespace tarv
