// Module readdata: the readers of the binary model data files of a lake
// directory (layouts in basin/datafiles.h) and the date-range probes.
//
// Every reader fills a caller's Table, row k holding day startseq + k
// (0-based rows and columns), and first sets every cell of it to the missing
// value -999.9. A range whose end is before its start is empty: the files
// are still opened and their headers read, no day is stored. Files are named
// by a directory and a file name combined with
// vorneutil::processpathandfilename; the name part is upper-cased and found
// without regard to case.
//
// Failures follow the library's convention: the message goes out through
// passmsg, errorlevel becomes 1, and each routine that gives up adds its
// traceback line ("[traceback] : ReadRun1", ...). A unit opened here stays
// open and recorded after a failure, for the program's closeallfiles.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basin/areaweighted.h"
#include "basin/datafiles.h"

namespace readdata {

// Most days one request may span, and one file loaded for filling may hold.
inline constexpr int32_t maxdays = 36525;

// A caller's result array: rows x cols floats, row-major, not owned.
class Table {
 public:
  Table() = default;
  Table(std::span<float> cells, std::size_t cols)
      : cells_(cells), cols_(cols), rows_(cols == 0 ? 0 : cells.size() / cols) {}

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  float& operator()(std::size_t row, std::size_t col) { return cells_[row * cols_ + col]; }
  float operator()(std::size_t row, std::size_t col) const { return cells_[row * cols_ + col]; }
  float* row(std::size_t r) { return cells_.data() + r * cols_; }
  void fill(float v);

 private:
  std::span<float> cells_;
  std::size_t cols_ = 0;
  std::size_t rows_ = 0;
};

// Climatological means of one loaded file: per day of year 1..366 and column,
// the float mean of the file's valid values on that day of year.
template <int Cols>
struct Climatology {
  bool ready = false;
  std::array<float, 367 * Cols> mean{};
};

// The filling buffer of one kind of reader and what it was loaded from.
template <int Cols>
struct FillBuffer {
  std::vector<float> daily;  // row r (0-based) = day seqs + r, Cols values each
  int32_t seqs = 0;          // first day of the loaded file
  int32_t seqe = 0;          // last day of the loaded file
  bool valid = false;        // false after a failed load
  std::string path;          // the file loaded (full path as opened)
  struct Identity {
    uint64_t dev = 0, ino = 0;
    int64_t size = -1, mtime = 0;
    bool operator==(const Identity&) const = default;
  } identity;
  // The file changed too shortly before it was loaded for its time stamp to
  // tell a later change: such a buffer is not reused.
  bool racy = true;
  Climatology<Cols> climatology;
  int64_t loads = 0;  // files loaded since the last reset
  float value(int64_t row, int col) const { return daily[static_cast<std::size_t>(row * Cols + col)]; }
};

struct State {
  // Switches set by the calling program: fill missing runoff (meteorology)
  // values with the climatological value of the same file.
  bool rd_fillrunmissing = false;
  bool rd_fillmetmissing = false;

  // The runoff summary file last loaded for filling (6 values a day), kept
  // while the file stays unchanged on disk.
  FillBuffer<6> run;
  // The CLM file last loaded for meteorology filling (4 values a day; the
  // fourth only for MD files), and the key it was loaded for: upper-cased
  // lake code and subbasin text, cut to 10 characters, plus the directory.
  FillBuffer<4> met;
  std::string rd_lastmissingbsnsub;
  std::string lastmissingdir;

  // Sandor's variant of readmet2's range message: three more lines with the
  // days required, the rows available and the range as dates.
  bool rangedetail = false;

  // Work arrays of the meteorology readers, kept between calls and reset by
  // each call before use: one subbasin's series in readmetlakesub and in the
  // area-weighted readers, and the weighted sums of the latter.
  struct Work {
    std::vector<float> lakesub;
    std::vector<float> subbasin;
    basin::AreaWeighted<4> lumped;
    // One file's day records as read, and their values decoded.
    std::vector<unsigned char> records;
    std::vector<float> values;
  } work;

  void reset();
};

extern State state;

// ---- Date-range probes ---------------------------------------------------------

// First and last day of the named file read in the layout of the type word
// ("NNCLM", "NNPRV", "MDCLM", "MDPRV", "SUM", "ZSEVAP", "ZSEVAPPR", any case).
void getse1(std::string_view filename, std::string_view type, int32_t& firstday,
            int32_t& lastday, std::string_view dir = {});
// The same, the kind found from the file's content (a provisional file is
// recognised as its historical kind).
void getse2(std::string_view filename, int32_t& firstday, int32_t& lastday,
            std::string_view dir = {});
// The file of a kind, lake and subbasin text (01, ALL ...).
void getse3(std::string_view type, std::string_view lake, std::string_view sub,
            int32_t& firstday, int32_t& lastday, std::string_view dir = {});
// The same with the subbasin by number 0..99.
void getse4(std::string_view type, std::string_view lake, int32_t subnum, int32_t& firstday,
            int32_t& lastday, std::string_view dir = {});
// <lake><sub>.SUM, .CLM and .PRV; the meteorology probes take LAKE as 00,
// LAND, BASN and BASIN as 01, and MD as the 8-byte layout.
void getstartendsum(std::string_view lake, std::string_view sub, std::string_view dir,
                    int32_t& firstday, int32_t& lastday);
void getstartendclm(std::string_view lake, std::string_view sub, std::string_view dir,
                    int32_t& firstday, int32_t& lastday);
void getstartendprv(std::string_view lake, std::string_view sub, std::string_view dir,
                    int32_t& firstday, int32_t& lastday);
// The .CLM and .PRV files together: the earlier first day, the later last day.
void getstartendmet(std::string_view lake, std::string_view sub, std::string_view dir,
                    int32_t& firstday, int32_t& lastday);

// ---- Runoff summaries (6 columns) ------------------------------------------------

// One SUM file by name; filename receives the upper-cased name part.
void readrun1(int32_t startseq, int32_t endseq, Table dat, std::string& filename,
              std::string_view dir);
// <bsn><subcode>.SUM (subcode left-adjusted, e.g. ALL or 01).
void readrun2(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn,
              std::string_view subcode, std::string_view dir);
// <bsn><nn>.SUM, subnum 0..99.
void readrun3(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn, int32_t subnum,
              std::string_view dir);

// ---- Subbasin meteorology (3 columns, 4 for MD files) ----------------------------

void readmetfile(int32_t startseq, int32_t endseq, Table dat, std::string_view filename,
                 std::string_view dir);
void readmet1(int32_t startseq, int32_t endseq, Table dat, std::string_view filename,
              std::string_view dir);
// <bsn><subcode>.CLM merged with <bsn><subcode>.PRV (the PRV file from its
// first day on).
void readmetlakesub(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn,
                    std::string_view subcode, std::string_view dir);
void readmet3(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn, int32_t subnum,
              std::string_view dir);

// ---- Climatological filling ------------------------------------------------------

// The two kinds of files the fillers load whole: the runoff summaries
// <bsn><subcode>.SUM (columns 1..6) and the subbasin meteorology
// <bsn><subcode>.CLM (columns 1..4, the fourth only in an MD file).
enum class Filled { run, met };

// The fillers of one kind, over one body.
template <Filled K>
struct Fillers {
  // Climatological value of day of year doy (1..366) in column col of the
  // kind's file of bsn and subcode (left-adjusted, e.g. ALL or 01) in dir;
  // -999.9 when there is none.
  static float fill1(int32_t doy, int32_t col, std::string_view bsn, std::string_view subcode,
                     std::string_view dir);
  // The same for the file named (lake code and subbasin text taken from the
  // name: SUP07.SUM gives SUP and 07).
  static float fill2(int32_t doy, int32_t col, std::string_view filename, std::string_view dir);
  // The same with the subbasin by number 0..99.
  static float fill3(int32_t doy, int32_t col, std::string_view bsn, int32_t subnum, std::string_view dir);
  // Loads the file whole into the kind's buffer (state.run; state.met, with
  // its key recorded).
  static void load(std::string_view bsn, std::string_view subcode, std::string_view dir);
};
extern template struct Fillers<Filled::run>;
extern template struct Fillers<Filled::met>;

// The fillers by the names the system gives them.
inline constexpr auto& fillrun1 = Fillers<Filled::run>::fill1;
inline constexpr auto& fillrun2 = Fillers<Filled::run>::fill2;
inline constexpr auto& fillrun3 = Fillers<Filled::run>::fill3;
inline constexpr auto& readrundataformissing = Fillers<Filled::run>::load;
inline constexpr auto& fillmet1 = Fillers<Filled::met>::fill1;
inline constexpr auto& fillmet2 = Fillers<Filled::met>::fill2;
inline constexpr auto& fillmet3 = Fillers<Filled::met>::fill3;
inline constexpr auto& readmetdataformissing = Fillers<Filled::met>::load;

// ---- Area-weighted meteorology ----------------------------------------------------

// Specifier LAND, LAKE, BASN or BASIN (any case, blanks around), or one
// subbasin code (07, 00, MD), weighted by the lake's AREA file.
void readmet2(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn,
              std::string_view spec, std::string_view dir);
// All land subbasins of the lake (first three characters of bsn), filled
// from their climatology when rd_fillmetmissing is on.
void readlandmet(int32_t startseq, int32_t endseq, Table dat, std::string_view bsn,
                 std::string_view dir);

// ---- Evaporation-model output (16 columns) ----------------------------------------

// name as a file of the evaporation layout when it exists, else the lake
// pair ZSEVAP.<name> and ZSEVAPPR.<name>.
void readevpchoose(int32_t startseq, int32_t endseq, Table dat, std::string_view name,
                   std::string_view dir);
void readevap1(int32_t startseq, int32_t endseq, Table dat, std::string_view filename,
               std::string_view dir);
void readevap2(int32_t startseq, int32_t endseq, Table dat, std::string_view lake,
               std::string_view dir);

}  // namespace readdata
