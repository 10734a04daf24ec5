// The common start and end of every entry point, the lake-directory paths and
// the basin header records that the steps share.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/errorprocess.h"
#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/paths.h"
#include "basin/vorneutil.h"

namespace kelvad2 {

// Longest path (lake directory and file name) the library forms.
inline constexpr std::size_t maxpath = 99;

// The 20-character lake-code buffer of the current call (left-adjusted,
// upper-cased, blank-padded).
const std::string& lakecode();

// Common start: window handle, error state, open-file list, ../FORECAST.CFG,
// lake directory. False when the call must go to the failure end.
// With forecastaborted the "No entry" message ends "!  Forecast aborted!".
bool commonstart(int32_t handle, const char* lake, int32_t lakelen, bool forecastaborted = false);

// Common end: on failure ERROR.INT and the traceback line; then every
// recorded file is closed and status set to 0 or 1.
void commonend(int32_t& status, std::string_view tracebackname);

// The path of a file of the lake directory. When it does not fit in maxpath
// characters: "<step>: Error opening file " + path is reported, errorlevel 1,
// and false is returned.
bool lakepath(std::string_view step, std::string_view name, std::string& path);

// File handling shared by the steps; every message begins with the step's name.
// "<step>: " + what + path through passmsg, errorlevel 1; returns false.
bool stepfail(std::string_view step, std::string_view what, const std::string& path);
// The names of the lake directories, kept from call to call: the steps look
// their files up there, many by names absent in their spelling (a new table
// every scenario year), and a lake directory holds hundreds of files. The
// lookups of the lake directory's files pass it (openlakefile among them).
basin::paths::KeptListings& lakelistings();
// Opens a file of the lake directory and records it, on the fixed unit given
// or, when unit is 0, on a free unit (returned in unit). On failure the
// step's "Error opening file" message, or the bookkeeping's own.
// The name is looked up through lakelistings().
bool openlakefile(std::string_view step, std::string_view name, basin::OpenMode mode,
                  std::size_t reclen, int32_t& unit, std::string& path);
// Closes a unit and removes it from the record; false when its buffered
// data could not be written.
bool closewritten(int32_t unit);

// The file handling of one step: its messages begin with the step's name
// ("<step>: Error opening file " + path, "Error reading file ", "Error
// writing file "). A Step converts to its name where a routine takes one.
class Step {
 public:
  constexpr explicit Step(std::string_view name) : name_(name) {}
  constexpr std::string_view name() const { return name_; }
  constexpr operator std::string_view() const { return name_; }

  // "<step>: " + what + path through passmsg, errorlevel 1; returns false.
  bool fail(std::string_view what, const std::string& path) const { return stepfail(name_, what, path); }
  // The path of a file of the lake directory (lakepath).
  bool path(std::string_view name, std::string& path) const { return lakepath(name_, name, path); }
  // Opens a file of the lake directory on a free unit (returned in unit)
  // and records it.
  bool open(std::string_view name, basin::OpenMode mode, std::size_t reclen, int32_t& unit,
            std::string& path) const {
    unit = 0;
    return openlakefile(name_, name, mode, reclen, unit, path);
  }
  // Opens a file of the lake directory on the fixed unit given and records it.
  bool openon(int32_t unit, std::string_view name, basin::OpenMode mode, std::size_t reclen,
              std::string& path) const {
    return openlakefile(name_, name, mode, reclen, unit, path);
  }
  // Closes a unit that was written; false, with "Error writing file ", when
  // its data could not be written.
  bool closewritten(int32_t unit, const std::string& path) const {
    return kelvad2::closewritten(unit) || fail("Error writing file ", path);
  }
  // Opens the basin header file header (BSNNM, EBSNNM) of the lake directory
  // on a free unit and reads the lake code of its record 1 into code.
  bool openheader(std::string_view header, int32_t& unit, std::string& path, std::string& code) const;
  // Date record k of a basin header file open on unit (readheaderdate) into
  // d, and its day sequence number into seq; "Error reading file " + path
  // when the record does not read.
  bool headerday(int32_t unit, const std::string& path, int64_t k, basin::calendar::Dmy& d, int32_t& seq) const;
  // The staged scenario start from DATEFILE.INT of the lake directory,
  // opened on a free unit (readscenariostart, below).
  bool scenariostart(const basin::ff::Format& field, int32_t& start, std::string* tag = nullptr) const;
  // Writes text to the unit; false, with "Error writing file ", on failure.
  bool write(int32_t unit, std::string_view text, const std::string& path) const {
    basin::File* f = vorneutil::unitfile(unit);
    return text.empty() || (f && f->write(text)) || fail("Error writing file ", path);
  }

 private:
  std::string_view name_;
};

// The staged scenario start: lines 1-3 of DATEFILE.INT on the open unit,
// day, month and year each read with field ("(I4)" or "(I8)"). The unit is
// closed and start set to their day sequence number; dmy (when given)
// receives the three numbers, tag (when given) the first four characters of
// line 3, the scenario-year tag. A line that does not read is the step's
// "Error reading file" message on path.
bool readscenariostart(std::string_view step, int32_t unit, const std::string& path,
                       const basin::ff::Format& field, int32_t& start,
                       std::array<int32_t, 3>* dmy = nullptr, std::string* tag = nullptr);

// Basin header records: 11 characters of text and a line feed.
inline constexpr std::size_t headerreclen = basin::basinheader::reclen;
// Reads record k as its 11 text characters.
bool readheader(int32_t unit, int64_t k, std::string& text);
// Writes text (cut or blank-padded to 11 characters) and the line feed as record k.
bool writeheader(int32_t unit, int64_t k, std::string_view text);

// The bodies of the entry points (one module each).
void do_datename(int32_t& status, int32_t handle, const char* lake, int32_t lakelen);
void do_cpffsrom(int32_t mode, int32_t& status, int32_t handle, const char* lake, int32_t lakelen);
void do_elmp1(int32_t& status, int32_t handle, const char* lake, int32_t lakelen);
void do_ecsq(int32_t& status, int32_t handle, const char* lake, int32_t lakelen);
void do_elmp2(int32_t& status, int32_t handle, const char* lake, int32_t lakelen);
void do_lmp1(int32_t& status, int32_t handle, const char* lake, int32_t lakelen);
void do_csqf(int32_t& status, int32_t handle, const char* lake, int32_t lakelen);
void do_lmp2(int32_t& status, int32_t handle, const char* lake, int32_t lakelen);
void do_cmofp(int32_t& status, int32_t handle, const char* lake, int32_t lakelen);

// One call of an entry point, as the exported routine receives it.
struct Call {
  int32_t mode = 0;  // cpffsrom_ only
  int32_t handle = 0;
  const char* lake = nullptr;
  int32_t lakelen = 0;
};

// An exported routine: the body that does its work, the source unit that
// holds the body, the name its messages begin with and the traceback line
// of its end.
struct EntryPoint {
  std::string_view name;
  void (*body)(const Call& call, int32_t& status);
  std::string_view module;
  std::string_view step;
  std::string_view traceback;
};

// The table of the exported routines (entrypoints.cpp), one row each, and
// the row of a routine by its name.
extern const std::array<EntryPoint, 9> entrypoints;
const EntryPoint& entrypoint(std::string_view name);

// Runs an entry point's body. Nothing may cross the C boundary: anything
// thrown (out of memory) ends the call like every other failure, with the
// step's message, ERROR.INT, the traceback line and status 1.
void guarded(const EntryPoint& e, int32_t* status, const Call& call) noexcept;

}  // namespace kelvad2
