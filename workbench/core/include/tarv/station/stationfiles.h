// Station files from MCC-format station data, and the pieces of both formats
// that the station-file thread shares.
//
// MCC-format input (text):
//   "$..."                  a station block begins; the rest of the line is unused
//   header line             col 1 blank, id 2-11 (left-justified), latitude
//                           12-18 ("." in 15), 19-21 blank, longitude 22-28
//                           (degrees west positive, "." in 25), 29-31 blank,
//                           name from 32
//   daily data lines        day 1-3, month 4-6, year 7-11, values of four
//                           columns from 12: three (runoff model, M) or four
//                           (evaporation model, E: columns 24-27 not blank in
//                           the first data line); stations whose id begins
//                           with "S" carry a longitude in columns 41-47
// A "$" that does not follow a line feed begins a new line.
//
// Station file <prefix><type><id>.STN (prefix E or M; the type letter U, C or
// X is left out for types N and S, whose id supplies it), CRLF lines:
//   types U, C, X  col 1 blank, 2 type letter, 3-12 id, 13-15 blanks,
//                  16-21 latitude F6.2, 22-24 blanks, 25-31 longitude F7.2
//                  (west negative), 32-34 blanks, name from 35
//   types N, S     col 1 blank, 2-11 id, 12-15 blanks, then as above from 16
//   then the data lines as in the input; type S lines keep columns 1-40 and
//   get the longitude with its sign reversed (F7.2) as columns 41-47.
// Readers take the latitude from columns 12-21 and the longitude from 22-31.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tarv/common/statussender.h"

namespace tarv {

// True when the page has asked the worker to stop.
using StopRequested = std::function<bool()>;

// The longest line of MCC-format input read (its line end not counted):
// far above any line of the format (a header with a long station name, a
// data line of 47 columns), far below what memory holds.
inline constexpr std::size_t MaxMCCLineLength = 4096;

// Name of the pre-processed copy of the input, which is written beside the
// input under this name followed by ".new-" and eight letters and digits.
inline constexpr std::string_view PreprocessedInputName = "TFSOUTPUT.INT";

// What the conversion needs of the thread's inputs.
struct StationFileJob {
  std::filesystem::path FileToProcess;  // MCC-format input
  std::string DestDir;                  // EBDestDirText: where station files go
  bool DoEvapStns = false;
  bool DoRunStns = false;
};

enum class ConversionResult {
  Done,    // the whole input was read (possibly without writing a station)
  Failed,  // no usable input, an input error, or a stop: the thread reports
           // "The input file yielded no station files."
  Broken,  // the work file beside the input or a station file could not be
           // made or written, or a position did not read: the message (the
           // file and why) has been sent and the run ends as failed
};

// Converts the MCC-format input into station files in the destination
// directory, reporting through send and polling stop before each station.
// The station files and the pre-processed copy are no more open than the
// input (a private input gives private station files).
// The input is read as a stream: a station's lines go to its file as they
// are read. The pre-processed copy goes beside the input, in a new file of
// its own (TFSOUTPUT.INT, ".new-" and eight letters and digits) that never
// replaces or follows what stands there; it is removed after success, kept
// after a failure, and one that an earlier run kept is removed first.
//
// A line that holds an end-of-file byte (0x1A) as its first character
// other than blanks and tabs, or only blanks and tabs with at least one
// tab, ends the input (junk after the last line). A line before it that is
// longer than MaxMCCLineLength or holds a NUL byte is no station data: the
// pre-pass stops there with a message that names the line (its number in
// the input), and no station file is made. No line is held whole in memory
// beyond that length. A station whose file the
// archives would refuse, or a type U, C or X station whose id fills all ten
// columns (its station file could not be read back), is skipped with a log
// line that names it. Progress goes out when its percentage changes.
// A file that cannot be written (the pre-processed copy, a station file)
// is named in the message with the reason ("Error writing file <copy>:
// File too large"); only a failure to read the input names a byte of it.
ConversionResult CreateStationFiles(const StationFileJob& job, const StatusSender& send,
                                    const StopRequested& stop);

// The header test of an MCC-format header line.
bool IsAHeader(std::string_view line);

// The station type letter of an id: U ("0..."), C ("6..." or "17..."),
// N ("N..."), S ("S..."), X otherwise.
char StationTypeLetter(std::string_view id);

// The station file name for a model prefix ('E' or 'M') and an id (blanks
// removed): EU0123.STN, MC6123.STN, EN123.STN, MS123.STN.
std::string StationFileName(char prefix, std::string_view id);

// True when the id, blanks removed, names a station file that stays inside
// the destination directory and that the archives take (a plain base name:
// no "/", "\", "..", control or direction-changing character).
bool IsSafeStationId(std::string_view id);

// A number as the readers take it from a fixed field: leading blanks, an
// optional sign, digits with an optional point and exponent; with
// trailingblanks also blanks after it; nothing else.
std::optional<double> ReadFieldNumber(std::string_view field, bool trailingblanks);

// The latitude (columns 12-21) and longitude (22-31) of a station file's
// first line; nullopt when either does not read.
struct StationPosition {
  double Lat = 0.0;
  double Long = 0.0;
};
std::optional<StationPosition> ReadStationPosition(std::string_view headerline);

}  // namespace tarv
