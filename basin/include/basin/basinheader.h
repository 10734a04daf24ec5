// The basin header files BSNNM (runoff chain) and EBSNNM (evaporation chain),
// and the lake-level BSNNM.LEV that has EBSNNM's form: eleven direct-access
// records of 12 bytes, 11 characters of text and a line feed (no carriage
// return).
//
//   record  holds                                  form
//   1       the lake name (its first three          (A11)
//           characters are the lake code)
//   2       runoff form: subbasin count, program    "(2I3, A4, 1X, A1)"
//           descriptor, precipitation option
//           evaporation form: the descriptor alone  "(3X, I3, 5X, A1)"
//   3..10   dates: base date, end of provisional    "(2I3, I5)"
//           data, forecast start, forecast end,
//           plot start, new meteorological data,
//           new lumped data, lumping date
//   11      blank
//
// Every routine here is silent: it returns false and leaves the reporting to
// its caller, which names the step and the file in its own message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "basin/calendar.h"
#include "basin/fileio.h"

namespace basin::basinheader {

inline constexpr std::size_t reclen = 12;
inline constexpr std::size_t textlength = reclen - 1;
inline constexpr int64_t recordcount = 11;

// Record numbers.
inline constexpr int64_t lakename = 1;
inline constexpr int64_t program = 2;
inline constexpr int64_t basedate = 3;
inline constexpr int64_t provend = 4;
inline constexpr int64_t fcststart = 5;
inline constexpr int64_t fcstend = 6;
inline constexpr int64_t plotstart = 7;
inline constexpr int64_t newmet = 8;
inline constexpr int64_t newlump = 9;
inline constexpr int64_t lumpdate = 10;

// Columns 4-6 of record 2 hold the descriptor in both forms.
inline constexpr std::size_t descriptoroffset = 3;
inline constexpr std::size_t descriptorwidth = 3;

enum class Form {
  runoff,       // BSNNM
  evaporation,  // EBSNNM, BSNNM.LEV
};

struct Program {
  int32_t numsubbasins = 0;  // runoff form only
  int32_t descriptor = 0;    // the program descriptor
  std::string precipoption;  // runoff form only: the four characters as read
};

// ---- Record texts (11 characters, without the line feed) ------------------------

// The 12 bytes of a record: text cut or blank-padded to 11 characters, then
// the line feed.
std::string record(std::string_view text);

// The lake code: the first three characters of record 1, as stored.
std::string lakecode(std::string_view record1);

// Record 2 read as "(2I3, A4)" (runoff) or "(3X, I3)" (evaporation); false
// when a field does not read.
bool parseprogram(std::string_view text, Form form, Program& p);
// Record 2 of the runoff form read as "(I3, 3X, A4)": the subbasin count and
// the option, the descriptor's columns skipped (p.descriptor is left as it
// is); false when a field does not read.
bool parsecountandoption(std::string_view text, Program& p);
// Record 2 written as "(2I3, A4, 1X)" or "(3X, I3)" (the option is taken as
// it was read).
std::string composeprogram(Form form, const Program& p);

// A date record read as "(2I3, I5)"; false when a field does not read.
bool parsedate(std::string_view text, calendar::Dmy& d);
std::string composedate(const calendar::Dmy& d);

// ---- Records of an open file ------------------------------------------------------

// Record k as its 11 text characters; false when the file lacks it.
bool readtext(File& f, int64_t k, std::string& text);
// Writes record(text) as record k and flushes it.
bool writetext(File& f, int64_t k, std::string_view text);

bool readprogram(File& f, Form form, Program& p);
bool writeprogram(File& f, Form form, const Program& p);

bool readdate(File& f, int64_t k, calendar::Dmy& d);
bool writedate(File& f, int64_t k, const calendar::Dmy& d);

// ---- Whole files --------------------------------------------------------------------

// Writes record(text) as record k of an existing file, leaving the other
// records as they are.
bool patchrecord(const std::filesystem::path& p, int64_t k, std::string_view text);

// The descriptor as the workbench reads and patches it: columns 4-6 of
// record 2 read as "(I3)"; the patch changes only those three bytes. The
// reader gives false for a file too short or a field that is not a number.
bool readdescriptor(const std::filesystem::path& p, int32_t& descriptor);
bool patchdescriptor(const std::filesystem::path& p, int32_t descriptor);

}  // namespace basin::basinheader
