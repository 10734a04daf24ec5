// The three stateless layers: the calendar, the status vocabulary and the
// basin header records. None of them touches the error state.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/datafiles.h"
#include "basin/errorprocess.h"
#include "basin/fileio.h"
#include "basin/status.h"
#include "testsupport/datafiles.h"
#include "testsupport/lakefiles.h"
#include "testsupport/tempdir.h"

namespace {

namespace cal = basin::calendar;
namespace st = basin::status;
namespace bh = basin::basinheader;

// ---- Calendar ---------------------------------------------------------------------

struct DayCase {
  // Date as day, month, year; fields may lie outside their usual ranges, and daynumber carries
  // them into the neighbouring month or year.
  cal::Dmy date;
  // Expected day number, or nullopt where daynumber must refuse the date.
  std::optional<int32_t> number;
};

// Day numbers count 1 March of year 0 as day 1. 1 January of year 1 falls 306 days later (March
// through December), which gives 307. Carried dates land on the same number as their plain form,
// so 0/3/2000 and 29/2/2000 both give 730485.
const DayCase daycases[] = {
    {{1, 1, 1}, 307},
    {{1, 1, 2000}, 730426},
    {{31, 12, 2014}, 735904},
    {{29, 2, 2000}, 730485},
    {{0, 3, 2000}, 730485},    // day 0 rolls back to the end of February
    {{1, 13, 1999}, 730426},   // month 13 is January of the next year
    {{1, 3, 1900}, 693961},
    {{1, 1, 0}, std::nullopt},  // year 0 and below are refused
    {{1, 1, -5}, std::nullopt},
    {{1, 1, 6000000}, std::nullopt},                                 // beyond 32 bits
    {{std::numeric_limits<int32_t>::max(), 1, 2000}, std::nullopt},  // likewise
};

TEST(CalendarLayer, DayNumberTable) {
  for (const DayCase& c : daycases) {
    EXPECT_EQ(cal::daynumber(c.date), c.number) << c.date.day << "/" << c.date.month << "/" << c.date.year;
  }
  // The static_assert shows daynumber can be evaluated at compile time.
  static_assert(*cal::daynumber(cal::Dmy{1, 1, 2000}) == 730426);
  // daynumber64 gives a result for the date the 32-bit version refuses. Six million years of about
  // 365.25 days is roughly 2.19e9 days, which is above the int32 maximum of 2147483647.
  EXPECT_GT(*cal::daynumber64(1, 1, 6000000), int64_t{std::numeric_limits<int32_t>::max()});
}

TEST(CalendarLayer, DateOfInvertsDayNumberAndAgreesWithChrono) {
  using namespace std::chrono;
  // A step of 97 samples about 12400 day numbers spread over more than three thousand years.
  for (int32_t seq = 0; seq < 1200000; seq += 97) {
    const std::optional<cal::Dmy> d = cal::dateof(seq);
    ASSERT_TRUE(d);
    // Numbers below 307 fall in year 0, which daynumber refuses, so only years from 1 on are
    // checked for the round trip.
    if (d->year >= 1) {
      ASSERT_EQ(cal::daynumber(*d), seq);
      const year_month_day ymd{year{d->year}, month{static_cast<unsigned>(d->month)},
                               day{static_cast<unsigned>(d->day)}};
      ASSERT_TRUE(ymd.ok());
      // std::chrono counts sys_days from 1 January 1970, whose day number here is 719469. For
      // example, 1/1/2000 is 10957 days after that epoch, and 10957 + 719469 = 730426.
      ASSERT_EQ(sys_days{ymd}.time_since_epoch().count() + 719469, seq);
    }
  }
  // Day 0 is the day before 1 March of year 0, written as day 0 of month 3; negative numbers give
  // no date at all.
  EXPECT_EQ(cal::dateof(0), (cal::Dmy{0, 3, 0}));
  EXPECT_EQ(cal::dateof(730485), (cal::Dmy{29, 2, 2000}));
  EXPECT_FALSE(cal::dateof(-1));
}

TEST(CalendarLayer, ReportsNothing) {
  // The error state is global, so it is cleared first; refused dates must then leave both the
  // level and the message empty.
  errorprocess::state.reset();
  EXPECT_FALSE(cal::daynumber(1, 1, 0));
  EXPECT_FALSE(cal::dateof(-3));
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_TRUE(errorprocess::state.errormessage.empty());
}

// ---- Status vocabulary --------------------------------------------------------------

struct StatusCase {
  // Whole line as handed to st::parse.
  const char* text;
  st::Kind kind;
  // Text after a recognised three-character marker, or the whole line when no marker is
  // recognised.
  const char* rest;
};

// A marker is '~', one command character, then '~'. 'T' and 't' both mean caption, 'B' and 'b'
// statusbar, and 'd' lakedone. '&' and '*' are inert, and any other character is unknown. Without
// '~' in the first and third places, or with fewer than three characters, the line is plain and
// keeps all its text, spaces included.
const StatusCase statuscases[] = {
    {"~^~line", st::Kind::replaceline, "line"},
    {"~-~line", st::Kind::dropline, "line"},
    {"~%~042", st::Kind::progress, "042"},
    {"~!~Oops", st::Kind::errordialog, "Oops"},
    {"~T~Processing", st::Kind::caption, "Processing"},
    {"~t~word", st::Kind::caption, "word"},
    {"~B~", st::Kind::statusbar, ""},
    {"~b~ ", st::Kind::statusbar, " "},
    {"~P~Erie", st::Kind::lakeprocessing, "Erie"},
    {"~d~Erie", st::Kind::lakedone, "Erie"},
    {"~E~ St. Clair ", st::Kind::lakefailed, " St. Clair "},
    {"~&~x", st::Kind::inert, "x"},
    {"~*~", st::Kind::inert, ""},
    {"~x~text", st::Kind::unknown, "text"},
    {"~~~", st::Kind::unknown, ""},
    {"~B text", st::Kind::plain, "~B text"},  // third character not "~"
    {"~~", st::Kind::plain, "~~"},
    {"", st::Kind::plain, ""},
    {" ~B~x", st::Kind::plain, " ~B~x"},
    {"Plain line", st::Kind::plain, "Plain line"},
};

TEST(StatusVocabulary, ParseTable) {
  for (const StatusCase& c : statuscases) {
    const st::Message m = st::parse(c.text);
    EXPECT_EQ(m.kind, c.kind) << c.text;
    EXPECT_EQ(m.rest, c.rest) << c.text;
  }
  // The command character is kept as written, not folded to upper case.
  EXPECT_EQ(st::parse("~t~x").command, 't');
}

TEST(StatusVocabulary, ComposeRoundTripsEveryMarker) {
  const struct {
    st::Kind kind;
    const char* marker;
  } markers[] = {
      {st::Kind::replaceline, "~^~"}, {st::Kind::dropline, "~-~"},   {st::Kind::progress, "~%~"},
      {st::Kind::errordialog, "~!~"}, {st::Kind::caption, "~T~"},    {st::Kind::statusbar, "~B~"},
      {st::Kind::lakeprocessing, "~P~"}, {st::Kind::lakedone, "~D~"}, {st::Kind::lakefailed, "~E~"},
  };
  // compose puts each kind's canonical marker in front of the text; lakedone composes with 'D'
  // even though parse also accepts 'd'.
  for (const auto& m : markers) {
    EXPECT_EQ(st::marker(m.kind), m.marker);
    const std::string text = st::compose(m.kind, "rest");
    EXPECT_EQ(text, std::string(m.marker) + "rest");
    EXPECT_EQ(st::parse(text).kind, m.kind);
    EXPECT_EQ(st::parse(text).rest, "rest");
  }
  // plain has no marker, so compose returns the text unchanged.
  EXPECT_EQ(st::compose(st::Kind::plain, "just text"), "just text");
}

// ---- Basin header records -------------------------------------------------------------

TEST(BasinHeaderLayer, RecordTexts) {
  // Records are 11 characters plus a newline. Shorter text is padded with spaces and longer text
  // is cut at 11, while lakecode keeps only the first three characters.
  EXPECT_EQ(bh::record("SUPERIOR"), "SUPERIOR   \n");
  EXPECT_EQ(bh::record("ABCDEFGHIJKLMN"), "ABCDEFGHIJK\n");
  EXPECT_EQ(bh::lakecode("SUPERIOR   "), "SUP");
  // Day and month are right-aligned in three columns each and the year in five, eleven columns in
  // all.
  EXPECT_EQ(bh::composedate({1, 6, 2020}), "  1  6 2020");

  // In the runoff form, columns 1–3 hold the subbasin count, 4–6 the descriptor, and the
  // precipitation option follows. The evaporation form leaves columns 1–3 blank and has no option.
  const struct {
    bh::Form form;
    bh::Program p;
    const char* text;
  } programs[] = {
      {bh::Form::runoff, {22, 5, "LAKE"}, " 22  5LAKE"},
      {bh::Form::runoff, {7, -9, "BASN"}, "  7 -9BASN"},
      {bh::Form::evaporation, {0, 10, ""}, "    10"},
      {bh::Form::evaporation, {0, -9, ""}, "    -9"},
  };
  for (const auto& c : programs) {
    EXPECT_EQ(bh::composeprogram(c.form, c.p), c.text);
    bh::Program back;
    // Parsing goes through record(), so the text has the padded width and newline of a real file
    // record.
    ASSERT_TRUE(bh::parseprogram(bh::record(c.text), c.form, back)) << c.text;
    EXPECT_EQ(back.descriptor, c.p.descriptor);
    // Only the runoff form stores count and option, so evaporation round trips check the
    // descriptor alone.
    if (c.form == bh::Form::runoff) {
      EXPECT_EQ(back.numsubbasins, c.p.numsubbasins);
      EXPECT_EQ(back.precipoption, c.p.precipoption);
    }
  }
  bh::Program p;
  // One non-digit in a numeric field fails the whole parse.
  EXPECT_FALSE(bh::parseprogram(" 22  xLAKE ", bh::Form::runoff, p));
  EXPECT_FALSE(bh::parseprogram("   abc     ", bh::Form::evaporation, p));
  cal::Dmy d;
  EXPECT_TRUE(bh::parsedate(" 31 12 1999", d));
  EXPECT_EQ(d, (cal::Dmy{31, 12, 1999}));
  EXPECT_FALSE(bh::parsedate(" 3a 12 1999", d));
}

TEST(BasinHeaderLayer, FileRecordsMatchTheFixtureWriters) {
  testsupport::TempDir tmp;
  testsupport::BasinHeader h;
  h.descriptor = 9;
  testsupport::writebsnnm(tmp / "BSNNM", h);
  testsupport::writeebsnnm(tmp / "EBSNNM", h);

  basin::File f;
  // The file is opened for update with the header's record length, so records can be read and
  // rewritten by number.
  ASSERT_TRUE(f.open(tmp / "BSNNM", basin::OpenMode::update, bh::reclen));
  std::string text;
  ASSERT_TRUE(bh::readtext(f, bh::lakename, text));
  EXPECT_EQ(text, "SUPERIOR   ");
  bh::Program p;
  ASSERT_TRUE(bh::readprogram(f, bh::Form::runoff, p));
  EXPECT_EQ(p.numsubbasins, h.numsubbasins);
  EXPECT_EQ(p.descriptor, 9);
  EXPECT_EQ(p.precipoption, "LAKE");
  cal::Dmy d;
  ASSERT_TRUE(bh::readdate(f, bh::fcststart, d));
  EXPECT_EQ(d, (cal::Dmy{h.fcststart.day, h.fcststart.month, h.fcststart.year}));
  EXPECT_FALSE(bh::readtext(f, 12, text));  // past the eleventh record

  // Writers: the program record in the runoff form keeps count and option.
  ASSERT_TRUE(bh::writeprogram(f, bh::Form::runoff, {p.numsubbasins, 10, p.precipoption}));
  ASSERT_TRUE(bh::writedate(f, bh::lumpdate, {2, 7, 2021}));
  ASSERT_TRUE(f.close());
  // Each record takes 12 bytes. The rewritten program record therefore starts at byte 12 and the
  // lumpdate record at 108, nine records in. The program record is padded to 11 characters, hence
  // its trailing space, and every other byte must match the fixture writer.
  std::string want = testsupport::bsnnmbytes(h);
  want.replace(12, 12, " 22 10LAKE \n");
  want.replace(108, 12, "  2  7 2021\n");
  EXPECT_EQ(testsupport::readfile(tmp / "BSNNM"), want);

  // Patch in place: one record, then the descriptor's three columns alone.
  ASSERT_TRUE(bh::patchrecord(tmp / "EBSNNM", bh::newmet, "  1  1 1999"));
  ASSERT_TRUE(bh::patchdescriptor(tmp / "EBSNNM", 8));
  int32_t value = 0;
  ASSERT_TRUE(bh::readdescriptor(tmp / "EBSNNM", value));
  EXPECT_EQ(value, 8);
  std::string ewant = testsupport::ebsnnmbytes(h);
  // patchdescriptor touches only bytes 15–17, columns 4–6 of the program record. newmet is the
  // eighth record, at 84 = 7 × 12.
  ewant.replace(15, 3, "  8");
  ewant.replace(84, 12, "  1  1 1999\n");
  EXPECT_EQ(testsupport::readfile(tmp / "EBSNNM"), ewant);
}

TEST(BasinHeaderLayer, ShortAndMissingFilesFailSilently) {
  testsupport::TempDir tmp;
  errorprocess::state.reset();
  // value starts at 77 so the test can see that no failing call writes to it.
  int32_t value = 77;
  EXPECT_FALSE(bh::readdescriptor(tmp / "NONE", value));
  EXPECT_FALSE(bh::patchdescriptor(tmp / "NONE", 3));
  EXPECT_FALSE(bh::patchrecord(tmp / "NONE", 2, "x"));
  // Patching a missing file must not create it.
  EXPECT_FALSE(std::filesystem::exists(tmp / "NONE"));
  // The second record is cut short: only five of its twelve bytes are present.
  testsupport::writefile(tmp / "SHORT", "SUPERIOR   \n    1");
  EXPECT_FALSE(bh::readdescriptor(tmp / "SHORT", value));
  // Columns 4–6 of the second record hold "x8 ", which is not a number.
  testsupport::writefile(tmp / "BAD", "SUPERIOR   \n   x8      \n");
  EXPECT_FALSE(bh::readdescriptor(tmp / "BAD", value));
  EXPECT_EQ(value, 77);
  basin::File f;
  // Opening succeeds; only the read of the incomplete program record fails, and nothing of that
  // failure reaches the error state.
  ASSERT_TRUE(f.open(tmp / "SHORT", basin::OpenMode::read, bh::reclen));
  std::string text;
  EXPECT_FALSE(bh::readtext(f, bh::program, text));
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
}

// ---- Data-file headers and AREA -------------------------------------------------------

TEST(DataFileHeaders, OneReaderForEveryKind) {
  namespace df = basin::datafiles;
  testsupport::TempDir tmp;
  // Integer kinds get three days of data, so last is derived. Evaporation kinds have last set
  // explicitly to 730005 in the header.
  for (const df::Kind k : df::allkinds) {
    const std::string name(df::typeword(k));
    if (df::isevap(k)) {
      testsupport::writeevapfile(tmp / name, 730000, testsupport::realseries(3, 16, [](int d, int) { return d; }),
                                 730005);
    } else {
      testsupport::IntHeader h;
      h.h = 321;
      h.factor = 7;
      testsupport::writeintfile(tmp / name, k, 730000,
                                testsupport::rawseries(3, df::nvalues(k), [](int d, int) { return d; }), h);
    }
    basin::File f;
    // A record length of 5 fits no header record; both readers must still work and leave it at 5.
    ASSERT_TRUE(f.open(tmp / name, basin::OpenMode::read, 5)) << name;
    df::Header all, one;
    ASSERT_TRUE(df::readheader(f, k, all)) << name;
    ASSERT_TRUE(df::readrecord1(f, k, one)) << name;
    EXPECT_EQ(f.reclen(), 5u) << name;  // left as it was
    EXPECT_EQ(all.first, 730000) << name;
    EXPECT_EQ(one.first, 730000) << name;
    // For integer kinds last is 730000 + 3 − 1; for evaporation it is what the header says.
    EXPECT_EQ(all.last, df::isevap(k) ? 730005 : 730002) << name;
    // Evaporation headers keep last in record 1, integer headers in record 2.
    EXPECT_EQ(one.last, df::isevap(k) ? 730005 : 0) << name;  // record 2 not read
    EXPECT_EQ(all.h, df::isevap(k) ? 0 : 321) << name;
    // Only the sum kind stores a factor, and evaporation headers have no h.
    EXPECT_EQ(all.factor, k == df::Kind::sum ? 7 : 0) << name;
  }
  // A file holding only record 1 has no complete integer header.
  testsupport::writefile(tmp / "ONE", std::string(6, '\0'));
  basin::File f;
  ASSERT_TRUE(f.open(tmp / "ONE", basin::OpenMode::read, 6));
  df::Header h;
  // Six zero bytes hold record 1 alone. readrecord1 succeeds, but readheader fails because record
  // 2 is missing.
  EXPECT_TRUE(df::readrecord1(f, df::Kind::nnclm, h));
  EXPECT_FALSE(df::readheader(f, df::Kind::nnclm, h));
}

TEST(DataFileHeaders, AreaReaderStopsAtTheFirstBadLine) {
  namespace df = basin::datafiles;
  testsupport::TempDir tmp;
  const float areas[] = {1.5e3f, 2.25e4f, 7.0f};
  testsupport::writeareafile(tmp / "AREA.SUP", areas);
  testsupport::writefile(tmp / "AREA.BAD", " 0.100000E+01\r\nnot a number\r\n");
  testsupport::writefile(tmp / "AREA.TWO", "--0.150000E+04\r\n");  // two signs: no number
  const struct {
    const char* file;
    int32_t count;
    bool ok;
    std::vector<float> want;
  } cases[] = {
      {"AREA.SUP", 2, true, {1.5e3f, 2.25e4f}},
      {"AREA.SUP", 3, true, {1.5e3f, 2.25e4f, 7.0f}},
      {"AREA.SUP", 4, false, {1.5e3f, 2.25e4f, 7.0f, 0.0f}},
      {"AREA.BAD", 2, false, {1.0f, 0.0f}},
      {"AREA.SUP", 0, true, {}},
      {"AREA.TWO", 1, false, {0.0f}},
  };
  for (const auto& c : cases) {
    basin::File f;
    ASSERT_TRUE(f.open(tmp / c.file, basin::OpenMode::read));
    std::vector<float> got;
    EXPECT_EQ(df::readareas(f, c.count, got), c.ok) << c.file << " " << c.count;
    EXPECT_EQ(got, c.want) << c.file << " " << c.count;
  }
}

}  // namespace
