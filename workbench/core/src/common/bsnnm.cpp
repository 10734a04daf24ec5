/*
 * Reads and rewrites fixed-length header records of a basin file: the lake name, fields of the
 * program record and a run of date records. Each reader opens the file read-only, fetches one
 * record's text through basin::basinheader and parses fixed columns from it, so every call opens
 * and closes the file on its own. The writers open for update, read the whole record first and
 * write it back with only its date text replaced, or hand the descriptor change to the header
 * library.
 */
#include "tarv/common/bsnnm.h"

#include <filesystem>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/fileio.h"
#include "basin/paths.h"
#include "common/strictint.h"
#include "basin/vorneutil_text.h"

namespace tarv {

namespace bh = basin::basinheader;
namespace fs = std::filesystem;

namespace {

fs::path filepath(std::string_view FName) { return basin::paths::resolve(basin::paths::posix(FName)); }

// The 11 text characters of record k.
bool readrecordtext(std::string_view FName, std::int64_t k, std::string& text) {
  // Record numbers outside 1..recordcount are refused before any file is opened.
  if (k < 1 || k > bh::recordcount) return false;
  basin::File f;
  if (!f.open(filepath(FName), basin::OpenMode::read, bh::reclen)) return false;
  return bh::readtext(f, k, text);
}

// Parses count characters starting at column first, as detail::columns counts them, as a strict
// integer; failing to open, read or parse gives false.
bool readint(std::string_view FName, std::int64_t k, std::size_t first, std::size_t count, std::int32_t& v) {
  std::string text;
  return readrecordtext(FName, k, text) && detail::strictint(detail::columns(text, first, count), v);
}

}  // namespace

bool GetLakeName(std::string_view FName, std::string& LakeName) {
  std::string text;
  if (!readrecordtext(FName, bh::lakename, text)) return false;
  // Characters 1-10 of the 11-character text.
  LakeName = text.substr(0, 10);
  return true;
}

bool GetNumSubs(std::string_view FName, std::int32_t& Subs) { return readint(FName, bh::program, 1, 3, Subs); }

bool GetOverLakeCode(std::string_view FName, std::string& OTLP) {
  std::string text;
  if (!readrecordtext(FName, bh::program, text)) return false;
  // Characters 7-10 of the program record.
  OTLP = text.substr(6, 4);
  return true;
}

bool GetBsnnmDate(std::string_view FName, std::int32_t RNum, std::int32_t& TheDate) {
  std::string text;
  std::int32_t d = 0, m = 0, y = 0;
  // Only records from basedate to lumpdate hold dates. Their text has the day in columns 1-3, the
  // month in 4-6 and the year in 7-11, and daynumber refuses a combination that is no calendar
  // date.
  if (RNum < bh::basedate || RNum > bh::lumpdate || !readrecordtext(FName, RNum, text)) return false;
  if (!detail::strictint(detail::columns(text, 1, 3), d) || !detail::strictint(detail::columns(text, 4, 3), m) ||
      !detail::strictint(detail::columns(text, 7, 5), y)) {
    return false;
  }
  const auto s = basin::calendar::daynumber(d, m, y);
  if (!s) return false;
  TheDate = *s;
  return true;
}

bool GetBaseDateSeq(std::string_view FName, std::int32_t& Seq) { return GetBsnnmDate(FName, bh::basedate, Seq); }
bool GetProvEndDateSeq(std::string_view FName, std::int32_t& Seq) { return GetBsnnmDate(FName, bh::provend, Seq); }
bool GetFcstStartDateSeq(std::string_view FName, std::int32_t& Seq) {
  return GetBsnnmDate(FName, bh::fcststart, Seq);
}
bool GetFcstEndDateSeq(std::string_view FName, std::int32_t& Seq) { return GetBsnnmDate(FName, bh::fcstend, Seq); }
bool GetNewMetDataDateSeq(std::string_view FName, std::int32_t& Seq) { return GetBsnnmDate(FName, bh::newmet, Seq); }
bool GetNewLumpDateSeq(std::string_view FName, std::int32_t& Seq) { return GetBsnnmDate(FName, bh::newlump, Seq); }

bool SetBsnnmDate(std::string_view FName, std::int32_t RNum, std::int32_t TheDate) {
  if (RNum < bh::basedate || RNum > bh::lumpdate) return false;
  const auto date = basin::calendar::dateof(TheDate);
  // A year above 99999 would not fit the five year columns.
  if (!date || date->year < 1 || date->year > 99999) return false;
  basin::File f;
  if (!f.open(filepath(FName), basin::OpenMode::update, bh::reclen)) return false;
  // The whole record is read and written back with only its characters
  // 1-11 changed; a file that lacks the record is left alone.
  char rec[bh::reclen];
  if (!f.readrec(RNum, rec)) return false;
  const std::string text = bh::composedate(*date);
  text.copy(rec, bh::textlength);
  const bool ok = f.writerec(RNum, rec, bh::reclen) && f.flush();
  return f.close() && ok;
}

bool SetNewMetDataDateSeq(std::string_view FName, std::int32_t Seq) { return SetBsnnmDate(FName, bh::newmet, Seq); }

bool SetNewLumpDataDateSeq(std::string_view FName, std::int32_t Seq) {
  const std::string name = basin::paths::posix(FName);
  const std::string_view base = std::string_view(name).substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
  // Only a file whose last path part is BSNNM, in any case, takes this date; any other name gives
  // false without the file being opened.
  if (!vorneutil::sametextnocase(base, "BSNNM")) return false;
  return SetBsnnmDate(FName, bh::newlump, Seq);
}

TWriteNewPDResult WriteNewPD(std::string_view FName, std::int32_t NewPD) {
  // The open and the record check come before the range check, so a file that cannot be opened
  // reports NotOpened even for an out-of-range value. The inner block closes the file before
  // patchdescriptor opens the path itself.
  const fs::path p = filepath(FName);
  {
    basin::File f;
    if (!f.open(p, basin::OpenMode::update, bh::reclen)) return TWriteNewPDResult::NotOpened;
    // Record 2 must be there whole.
    char rec[bh::reclen];
    if (!f.readrec(bh::program, rec)) return TWriteNewPDResult::Failed;
  }
  // -99..999 is what three characters can hold.
  if (NewPD < -99 || NewPD > 999) return TWriteNewPDResult::Failed;
  return bh::patchdescriptor(p, NewPD) ? TWriteNewPDResult::Written : TWriteNewPDResult::Failed;
}

}  // namespace tarv
