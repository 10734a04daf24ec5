// The plot data of one lake: history period values, outlook quantiles and
// record limits per plot slot, loaded from the lake directory for the plot
// page, which owns one TPlotData.
//
// The outlook tables OTLKDALY, OTLKWKLY, OTLKQMON, OTLKMNTH and OTLKYEAR.PRN
// are read by fixed columns (lines counted from 1):
//
//   line     taken
//   2        the outlook start: month name in columns 19-21, day in 23-24,
//            year in 27-30
//   4        the percentages: every integer before a "%", from the column
//            after the date label on
//   5        the first block's title: units "(cms)" (the text from its last
//            "(" on) mean the water-balance rows are in cms, not millimetres
//   5 on     blocks: a title line ("Total Basin Runoff to Lake (mm)"), then
//            one line per outlook period: year in columns 1-4, the rest of
//            the date label, then nine values in 8-column fields
//
//   interval     table          date label width
//   daily        OTLKDALY.PRN   10  "YYYY/MM/DD"
//   weekly       OTLKWKLY.PRN   10  "YYYY/MM/DD"
//   qtrmonthly   OTLKQMON.PRN   10  "YYYY/MM-QQ"
//   monthly      OTLKMNTH.PRN    7  "YYYY/MM"
//   yearly       OTLKYEAR.PRN    4  "YYYY"
//
// A block is found by a key made from the data type's outlook row label: the
// label cut before its last "(", less a leading "Total", "Mean" or "Average"
// and the blanks after it ("Basin Runoff to Lake "); the first line after
// line 4 that contains the key (with regard to case) is its title.
// Runoff, precipitation, evaporation and net basin supply quantiles are
// divided by 10 (millimetres to centimetres) unless the table is in cms.
//
// Messages (log lines through the status sink) are those of the workbench;
// a malformed table (a short file, a date or percentage that is not a
// number) ends the load with a message and false.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/plots/arrays.h"
#include "tarv/plots/plothist.h"
#include "tarv/common/viewtype.h"

namespace tarv {

// The outlook table of an interval ("" for undefinedDI).
std::string OtlkTableName(TDataInterval DI);
// The width of the date label of an interval's table.
int OtlkDateLabelWidth(TDataInterval DI);
// The key that finds a data type's block in an outlook table; empty for the
// types without an outlook row label.
std::string OtlkSearchKey(TDataType DataType);

// What the list of a table's data types found of the table: it was read
// and holds data types, it does not exist, it cannot be read, or it holds
// no data type.
enum class OtlkTableState : std::uint8_t { read, missing, unreadable, notypes };

class TPlotData {
 public:
  static constexpr int NumSlots = NumDataTypes;  // slots 0..32

  explicit TPlotData(StatusSender status = {});

  // ---- Slots (created, emptied and freed by the plot page) ----
  std::array<TMyArrayOfSingle, NumSlots> HData;    // history period values, oldest first
  std::array<TMy2DArrayOfSingle, NumSlots> OData;  // [quantile row][outlook period]
  std::array<TMyArrayOfSingle, NumSlots> RecMax, RecMin, RecAvg;  // 12 monthly values
  int HDataArrSize = 0, ODataArrSize = 0;
  int RecMaxArrSize = 0, RecMinArrSize = 0, RecAvgArrSize = 0;

  // The percentages of the last table read, and their count.
  TMyArrayOfInt OtlkProbValues;
  int NumOtlkProbValues = 0;
  // The last table read holds its water-balance variables in cms.
  bool NBS_In_CMS = false;
  // The lake directory of the current load (ends in "/").
  std::string LakeDir;

  // Slot i of every family made empty (history and quantiles) or 12 values
  // of -999.99 (limits); the counts become at least i + 1. False for a slot
  // outside 0..32.
  bool AllocateSlot(int i);
  // Every slot of every family emptied, OtlkProbValues emptied, counts 0.
  void FreeSlots();

  // One data type of one lake for one interval into slot DTNum: the history
  // and outlook periods, their values and the outlook dates. In:
  // NumHistVals is the number of history periods wanted. Out: the first
  // history day, the forecast start, the end of the last outlook period and
  // the numbers of periods. True when the outlook part loaded.
  bool FillPlotArrays(std::string_view Bsn, std::string_view LkDir, bool Quiet, TDataType DT,
                      TDataInterval DI, int DTNum, int32_t& HistStart, int32_t& OtlkStart,
                      int32_t& OtlkEnd, int32_t& NumHistVals, int32_t& NumOtlkVals);

  // Appends the trimmed block titles of the lake's monthly outlook table, in
  // file order (only the monthly interval has a table here). A table that
  // is read but holds no title is reported ("Error!  Unable to find
  // required data in " + its name). Says what it found of the table (for
  // another interval: missing).
  OtlkTableState GetOtlkDataTypes(std::string_view LkDir, std::string_view Bsn, TDataInterval TimeInt,
                                  bool Quiet, std::vector<std::string>& StrList);

  // The table of interval DI in LkDir ends inside its last block (it was
  // cut short): the lines after its last row label hold fewer whole period
  // lines (Rows) than the outlook has periods (Periods, from the lake's
  // BSNNM). False for a whole table, and when the table or BSNNM cannot be
  // read (loading reports those).
  bool EndsInsideLastBlock(std::string_view LkDir, TDataInterval DI, int32_t& Rows, int32_t& Periods);

  // The number of "%" signs in line 4 of the table from column 8 on; -1 when
  // the file does not exist.
  int GetOtlkProbCountFromFile(const std::string& FileName, bool Quiet);

  // True when the table exists and starts on day SSeq; then its percentages
  // (read after the date label of DI) go into OtlkProbValues, as many as it
  // holds, followed by -999 where it has room, and their count into
  // NumOtlkProbValues.
  bool ProcessOtlkHeader(const std::string& FileName, std::string_view Bsn, std::string_view LkDir,
                         int32_t SSeq, bool Quiet, TDataInterval DI);

  // The quantiles of NumOtlks outlook periods of DataType into DataArr (row j
  // the j-th quantile column, column p the p-th period).
  bool GetOtlkData(TDataType DataType, TDataInterval DataInterval, const std::string& FileName,
                   int NumOtlks, int32_t SSeq, TMy2DArrayOfSingle& DataArr, std::string_view Bsn,
                   std::string_view LkDir, bool Quiet);

  // The daily history readers over LakeDir.
  bool GetDailyHist(TDataType DataType, int32_t SSeq, int32_t ESeq, std::span<float> DataArr,
                    std::string_view Bsn);

  // The record limits of DataType into slot DTNum of RecMax, RecMin and
  // RecAvg (a file that cannot be opened leaves them as they are).
  bool ReadLimits(TDataType DataType, int DTNum, std::string_view LkDir, std::string_view Bsn);

  // While a OneLoad lives, each outlook table is read once, at its first
  // use, and its lines serve every data type loaded meanwhile (the plot
  // page loads all of a lake's types at once). Outside one, every use reads
  // the file. A OneLoad inside another leaves the outer one's.
  class OneLoad {
   public:
    explicit OneLoad(TPlotData& Data);
    ~OneLoad();
    OneLoad(const OneLoad&) = delete;
    OneLoad& operator=(const OneLoad&) = delete;

   private:
    TPlotData& data_;
    bool outer_;
  };

 private:
  // How a table was read.
  enum class Table { ok, missing, unreadable };
  struct ReadTable {
    Table How = Table::missing;
    std::vector<std::string> Lines;
  };

  StatusSender status_;
  // The tables read during the current OneLoad, by file name.
  std::optional<std::map<std::string, ReadTable>> loaded_;
  void log(const std::string& text) const;
  // The table's lines (from the current load's reading when there is one).
  Table readtable(const std::string& FileName, std::vector<std::string>& lines);
  // Reads the table's lines; false, with the reader's message in the log,
  // when it cannot be read ("Error opening file", not logged when Quiet) or
  // holds fewer than MinLines lines ("Unexpected EOF").
  bool readtablelines(const std::string& FileName, std::vector<std::string>& lines, std::size_t MinLines,
                      bool Quiet);
};

}  // namespace tarv
