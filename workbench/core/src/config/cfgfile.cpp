/*
 * Reads and writes a configuration file of KEY=value lines. eachkey walks every key once, in file
 * order, with its default and bounds, and sends it to ReadOp or WriteOp, so reading and writing
 * keep the same keys, order and defaults. ReadCfgFile reads the whole file, splits it into lines
 * through LoadLines and runs ReadOp over a cleared record. FTP passwords found in the credentials
 * store replace the ones in the file. WriteCfgFile first saves the FTP passwords to the store,
 * then builds the text in OutBuf with WriteOp and replaces the file. Passwords go into the written
 * file only when the store cannot take them, and then only those the old file held.
 */
#include "tarv/config/cfgfile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <exception>
#include <optional>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/vorneutil_text.h"
#include "tarv/common/mydates.h"
#include "tarv/common/myglobal.h"
#include "tarv/common/myutils.h"
#include "tarv/common/viewtype.h"
#include "common/strictint.h"

namespace tarv {

namespace fs = std::filesystem;

namespace {

// Lake suffixes of the per-lake key families, lakes 1..7.
constexpr std::array<std::string_view, 8> lakesuffix{"", "Sup", "Mic", "Hur", "Geo",
                                                     "Stc", "Eri", "Ont"};
// Keys of LakeDirs 1..10.
constexpr std::array<std::string_view, 11> dirkeys{"",       "SUPDIR", "MICDIR", "HURDIR",
                                                   "GEODIR", "STCDIR", "ERIDIR", "ONTDIR",
                                                   "MHUDIR", "LEVDIR", "PRGDIR"};

// Indexed by the ordinal of TWindowState. The read and write handlers of MainWinState rely on that
// order.
constexpr std::array<std::string_view, 3> windowstates{"normal", "minimized", "maximized"};
// Indexed by the ordinal of TMyActiveWindow, for MainActiveWin.
constexpr std::array<std::string_view, 6> activewindows{"none",    "stations", "outlooks",
                                                        "simfile", "forecast", "view"};

constexpr std::string_view defaultyearlist = "YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY?";

// Colours of the plot settings, in key order.
constexpr std::array<std::string_view, 9> colorkeys{
    "PlotColorDesk", "PlotColorBG", "PlotColorHist", "PlotColor50P", "PlotColorRec",
    "PlotColorAvg",  "PlotColorReg", "PlotColorCD",  "PlotColorFSD"};
// Matches colorkeys entry for entry, and both follow the field order in colorfield.
constexpr std::array<TColor, 9> colordefaults{16777215, 16777215, 0,       16711680, 65280,
                                              255,      8388736,  8388736, 8388608};
// Indexed by bar number in the PlotColorBar loop. Entry 0 is never read, so the loop needs
// MaxPlotOtlkBars to be at most 9.
constexpr std::array<TColor, 10> bardefaults{0,        16761024, 8454143,  12632192, 6316287,
                                             16736352, 8421504,  16748688, 6344912,  16744703};

TColor* colorfield(TMyPlotInfo& p, std::size_t k) {
  TColor* const fields[] = {&p.ColorDesk, &p.ColorBG,  &p.ColorHist, &p.Color50P, &p.ColorRec,
                            &p.ColorAvg,  &p.ColorReg, &p.ColorCD,   &p.ColorFSD};
  // k must be below 9. eachkey only calls it with an index of colorkeys.
  return fields[k];
}

// The plot interval words of the file: what the writer writes reads back.
bool intervalfromword(std::string_view s, TDataInterval& v) {
  // Case is ignored through capsof. An unknown word returns false with v unchanged, and the
  // PlotTimeInt handler drops the result, so the record keeps the value it had after clearing.
  const std::string u = vorneutil::capsof(s);
  if (u == "YEARLY" || u == "ANNUAL") {
    v = TDataInterval::yearly;
  } else if (u == "MONTHLY") {
    v = TDataInterval::monthly;
  } else if (u == "QTRMONTHLY" || u == "QUARTER-MONTHLY") {
    v = TDataInterval::qtrmonthly;
  } else if (u == "WEEKLY") {
    v = TDataInterval::weekly;
  } else if (u == "DAILY") {
    v = TDataInterval::daily;
  } else {
    return false;
  }
  return true;
}

// The name of a data type as the file keeps it. Every type is written by a
// name that reads back as the same type: precipitation for NBS by the name
// the reader knows it by, not by the lake-dependent name shown in plots.
std::string datatypeword(TDataType t) {
  // Needed because the lambda reader below always fails. That would give precip_nbs the generic
  // name, which DataTypeFromString cannot read back.
  if (t == TDataType::precip_nbs) return "Precipitation For NBS";
  // Only precip_nbs reads the basin header; no other name depends on a lake.
  return DataTypeString(t, ".\\", [](const std::string&, std::string&) { return false; });
}

// Every key of the file in its order, with its default and bounds, handed
// to an operation that reads it into the record or writes it from it. The
// bounds and defaults taken from the record use the values already read.
template <class Op>
void eachkey(Op& op, TMyCfgInfo& c, const TCfgFileEnv& env) {
  // The order counts: TopPanelHeight, PlotLeftPaneWidth and StatBarMsgWidth take their bounds or
  // defaults from MainWinHeight and MainWinWidth, so those must be read first. FtpEntries and
  // FtpEntryNum must come before ftpentries.
  op.text("CFGNAME", c.Dirs.CfgName, "");
  // LakeDirs uses indices 1..10, paired with dirkeys entry for entry. Index 0 is left alone.
  for (int k = 1; k <= 10; ++k) op.path(dirkeys[static_cast<std::size_t>(k)], c.Dirs.LakeDirs[k]);
  op.text("StnDatSrc", c.Station.StnDatSrc, "MccFile");
  op.path("StnSrcDir", c.Station.StnSrcDir);
  op.path("StnMccFile", c.Station.StnMCCFile);
  op.integer("FtpEntries", c.Ftp.FTPEntries, 0, 0, MaxFtpEntryRange::hi);
  op.integer("FtpEntryNum", c.Ftp.FTPEntryNum, 0, -9999999, 9999999);
  // Reading uses the FtpEntries count just read to know how many entries to load, and FtpEntryNum
  // to choose FTPInfoNow.
  op.ftpentries(c.Ftp);
  op.path("StnDestDir", c.Station.StnDestDir);
  op.text("ZipDestDir", c.Station.ZipDestDir, "");
  op.boolean("StnClearDest", c.Station.StnClearDest, true);
  op.boolean("StnDoRun", c.Station.StnDoRun, true);
  op.boolean("StnDoEvap", c.Station.StnDoEvap, true);
  op.boolean("DelStnFiles", c.Station.DelStnFiles, false);
  op.boolean("AddToTarv", c.Station.AddToTarv, false);
  for (int k = 1; k <= 7; ++k) {
    op.boolean("StnDo" + std::string(lakesuffix[static_cast<std::size_t>(k)]), c.Station.StnDoLake[k], false);
  }
  for (int k = 1; k <= 7; ++k) {
    op.boolean("FcsDo" + std::string(lakesuffix[static_cast<std::size_t>(k)]), c.Forecast.FcsDoLake[k], false);
  }
  for (int k = 1; k <= 7; ++k) {
    op.text("SimFileSrc" + std::string(lakesuffix[static_cast<std::size_t>(k)]), c.Forecast.SimFileSrc[k],
            "use existing");
  }
  // The k-th character, without regard to case, turns lake k on when it is Y. For example, "yNy"
  // turns on lakes 1 and 3 and leaves the rest off, because a short text leaves later lakes off.
  // Writing always gives seven Y/N characters.
  op.word(
      "SimFileLakesOn", "NNNNNNN",
      [&](const std::string& v) {
        const std::string u = vorneutil::capsof(v);
        for (int k = 1; k <= 7; ++k) {
          c.Simulate.SimFileLakesOn[k] =
              static_cast<std::size_t>(k) <= u.size() && u[static_cast<std::size_t>(k - 1)] == 'Y';
        }
      },
      [&] {
        std::string s;
        for (int k = 1; k <= 7; ++k) s += c.Simulate.SimFileLakesOn[k] ? 'Y' : 'N';
        return s;
      });
  // StoreFcstStart keeps the text and the day sequence derived from it together. A text that is no
  // date is still stored, and ReadCfgFile reports it after reading.
  op.word(
      "SimFileFcstStart", EndOfProvisionalData,
      [&](const std::string& v) { StoreFcstStart(c.Simulate, v); },
      [&] { return c.Simulate.SimFileFcstStart; });
  op.text("SimFileOtlkStart", c.Simulate.SimFileOtlkStart, "MatchFcstStart");
  op.text("SimFileYearList", c.Simulate.SimFileYearsToUse, defaultyearlist);
  op.integer("SimFileFcstLen", c.Simulate.SimFileFcstLen, 12, -9999999, 9999999);
  for (int k = 1; k <= 7; ++k) {
    op.text("FcsSimFile" + std::string(lakesuffix[static_cast<std::size_t>(k)]), c.Forecast.FcsSimFile[k], "");
  }
  for (std::size_t k = 0; k < c.Forecast.FcstColWidths.size(); ++k) {
    op.integer("FcstColWidth" + std::to_string(k), c.Forecast.FcstColWidths[k], 80, 15, 500);
  }
  // The bounds follow the screen size in env. For a width of 1920, the left edge is kept within
  // 0..1915.
  op.integer("MainWinPosLeft", c.Window.MainWinPosLeft, 50, 0, env.ScreenWidth - 5);
  op.integer("MainWinPosTop", c.Window.MainWinPosTop, 50, 0, env.ScreenHeight - 5);
  op.integer("MainWinWidth", c.Window.MainWinWidth, 475, 100, env.ScreenWidth);
  op.integer("MainWinHeight", c.Window.MainWinHeight, 565, 100, env.ScreenHeight);
  // With a window height of 565, the top panel is kept within 10..555. ReadCfgInteger widens
  // inverted bounds, which arise when a small window makes the upper bound fall under 10.
  op.integer("TopPanelHeight", c.Window.TopPanelHeight, 250, 10, c.Window.MainWinHeight - 10);
  op.integer("PlotLeftPaneWidth", c.Plot.PlotLeftPaneWidth, 240, 30, c.Window.MainWinWidth - 5);
  op.word(
      "MainWinState", "normal",
      [&](const std::string& v) {
        // An unrecognised word gives wsNormal. A recognised word gives the enum value at its index
        // in windowstates.
        c.Window.MainWinState = TWindowState::wsNormal;
        for (std::size_t k = 0; k < windowstates.size(); ++k) {
          if (vorneutil::sametextnocase(v, windowstates[k])) c.Window.MainWinState = static_cast<TWindowState>(k);
        }
      },
      [&] {
        const auto k = static_cast<std::size_t>(c.Window.MainWinState);
        // An out-of-range state is written as "normal", which reads back as wsNormal.
        return std::string(k < windowstates.size() ? windowstates[k] : windowstates[0]);
      });
  op.word(
      "MainActiveWin", "none",
      [&](const std::string& v) {
        c.Window.MainActiveWindow = TMyActiveWindow::AWNone;
        for (std::size_t k = 0; k < activewindows.size(); ++k) {
          if (vorneutil::sametextnocase(v, activewindows[k]))
            c.Window.MainActiveWindow = static_cast<TMyActiveWindow>(k);
        }
      },
      [&] {
        const auto k = static_cast<std::size_t>(c.Window.MainActiveWindow);
        return std::string(k < activewindows.size() ? activewindows[k] : activewindows[0]);
      });
  op.integer("StnFormPageNum", c.Station.StnFormPageNum, 0, -9999999, 9999999);
  op.integer("SimFormPageNum", c.Simulate.SimFormPageNum, 0, -9999999, 9999999);
  // The default depends on the width just read. For a width of 475, it is 475*7/10 = 332 in
  // integer division.
  op.integer("StatBarMsgWidth", c.Window.StatusBarMsgWidth, c.Window.MainWinWidth * 7 / 10, 30, 999);

  TMyPlotInfo& p = c.Plot.PlotInfo;
  op.text("PlotLakeName", p.LakeName, "SUPERIOR");
  op.word(
      "PlotTimeInt", "MONTHLY", [&](const std::string& v) { intervalfromword(v, p.TimeInt); },
      [&] { return DataIntervalString(p.TimeInt); });
  // An unrecognised name reads as undefinedDT. Writing goes through datatypeword, so each type
  // reads back as itself.
  op.word(
      "PlotDataType", datatypeword(TDataType::runoff_lake),
      [&](const std::string& v) { p.DataType = DataTypeFromString(v); },
      [&] { return datatypeword(p.DataType); });
  op.integer("PlotHistVals", p.NumHVals, 18, 1, MaxPlotHistVals);
  op.boolean("PlotNewWindow", p.NewWindow, false);
  op.integer("PlotNWLeft", p.NWLeft, 50, -9999999, 9999999);
  op.integer("PlotNWTop", p.NWTop, 50, -9999999, 9999999);
  op.integer("PlotNWWidth", p.NWWidth, 450, -9999999, 9999999);
  op.integer("PlotNWHeight", p.NWHeight, 300, -9999999, 9999999);
  // A helper that sends one line-style key through op.word, converting between the enum and its
  // text.
  const auto style = [&](std::string_view key, TMyPlotLineType& field, std::string_view def) {
    op.word(
        key, def, [&](const std::string& v) { field = StringToPlotLineType(v); },
        [&] { return std::string(PlotLineTypeToString(field)); });
  };
  style("PlotLineStyleHist", p.LineStyleHist, "MedThick");
  style("PlotLineStyleMedian", p.LineStyleMedian, "Thick");
  style("PlotLineStyleRecord", p.LineStyleRecord, "Medium");
  style("PlotLineStyleLTMean", p.LineStyleLTMean, "Medium");
  op.text("PlotTitleFont", p.FontTitleName, "Arial");
  op.text("PlotLabelFont", p.FontLabelName, "Arial");
  for (std::size_t k = 0; k < colorkeys.size(); ++k) {
    op.color(colorkeys[k], *colorfield(p, k), colordefaults[k]);
  }
  for (int k = 1; k <= MaxPlotOtlkBars; ++k) {
    // Bar keys are numbered from 1, for example PlotColorBar1, with no leading zero.
    op.color("PlotColorBar" + std::to_string(k), p.ColorOtlk[k],
             bardefaults[static_cast<std::size_t>(k)]);
  }
}

// Reads every key from the line buffer.
struct ReadOp {
  // References only, so a ReadOp must not outlive the file object or the store.
  const TCfgFile& f;
  const TCredentialStore& store;

  void text(std::string_view key, std::string& v, std::string_view def) {
    f.ReadCfgString(key, v, def);
  }
  // A folder or file of the configuration, as the whole program reads it.
  void path(std::string_view key, CfgPath& v) {
    std::string text;
    f.ReadCfgString(key, text, "");
    // A path key is read as text, with an empty default, and converted by the file's Path.
    v = f.Path(text);
  }
  void integer(std::string_view key, std::int32_t& v, std::int32_t def, std::int32_t lo,
               std::int32_t hi) {
    f.ReadCfgInteger(key, v, def, lo, hi);
  }
  void boolean(std::string_view key, bool& v, bool def) { f.ReadCfgBoolean(key, v, def); }
  void color(std::string_view key, TColor& v, TColor def) { f.ReadCfgColor(key, v, def); }
  template <class Set, class Get>
  void word(std::string_view key, std::string_view def, Set set, Get) {
    std::string v;
    f.ReadCfgString(key, v, def);
    set(v);
  }
  void ftpentries(CfgFtp& c) {
    // The loop is capped at MaxFtpEntryRange::hi. A count of 0 or less loads no entries.
    for (int n = 1; n <= std::min(c.FTPEntries, MaxFtpEntryRange::hi); ++n) {
      TMyFtpInfo entry;
      f.ReadCfgFtpEntry(n, entry);
      // The store's password for an entry's name replaces whatever the file held.
      if (const auto password = store.Password(entry.CfgName)) entry.Password = *password;
      // Called whenever any entry ends up with a password.
      if (!entry.Password.empty()) KeepPasswordsOutOfCoreDumps();
      c.FTPInfoArr[n] = entry;
    }
    // FTPInfoNow is set only when FtpEntryNum is in range. Otherwise it keeps its cleared value.
    if (TMyFtpInfoArr::inrange(c.FTPEntryNum)) c.FTPInfoNow = c.FTPInfoArr[c.FTPEntryNum];
  }
};

// Writes every key to the output text.
struct WriteOp {
  TCfgFile& f;
  // The entries of the file being replaced, whose passwords stay in it
  // when they could not be moved to the credentials store.
  const std::vector<TMyFtpInfo>& kept;

  void text(std::string_view key, const std::string& v, std::string_view) {
    f.WriteCfgString(key, v);
  }
  // Paths are written in their Text() form, the same text that Path turns back into a path on
  // reading.
  void path(std::string_view key, const CfgPath& v) { f.WriteCfgString(key, v.Text()); }
  void integer(std::string_view key, std::int32_t v, std::int32_t, std::int32_t, std::int32_t) {
    f.WriteCfgInteger(key, v);
  }
  void boolean(std::string_view key, bool v, bool) { f.WriteCfgBoolean(key, v); }
  void color(std::string_view key, TColor v, TColor) { f.WriteCfgColor(key, v); }
  template <class Set, class Get>
  void word(std::string_view key, std::string_view, Set, Get get) {
    f.WriteCfgString(key, get());
  }
  void ftpentries(CfgFtp& c) {
    for (int n = 1; n <= std::min(c.FTPEntries, MaxFtpEntryRange::hi); ++n) {
      std::string password;
      // The old entry is matched by name without regard to case, and the last match wins. With
      // kept empty, every password line is written blank.
      for (const TMyFtpInfo& old : kept) {
        if (vorneutil::sametextnocase(old.CfgName, c.FTPInfoArr[n].CfgName)) password = old.Password;
      }
      f.WriteCfgFtpEntry(n, c.FTPInfoArr[n], password);
    }
  }
};

}  // namespace

// Deleted names are removed before the current entries are set, so a name that is both deleted and
// present keeps its new password. A store that fails to load is not saved over.
bool StoreFtpPasswords(const fs::path& CredentialsFile, const CfgFtp& Cfg,
                       const std::vector<std::string>& DeletedNames, std::string& message) {
  TCredentialStore store(CredentialsFile);
  if (!store.Load()) {
    message = !store.Problem().empty() ? store.Problem()
                                       : "Error reading the FTP password file:\n(" + store.FileName().string() + ")";
    return false;
  }
  for (const std::string& name : DeletedNames) store.Remove(name);
  // The clamp keeps a negative count from entering the loop and a large one from going past the
  // array.
  for (int n = 1; n <= std::clamp(Cfg.FTPEntries, 0, MaxFtpEntryRange::hi); ++n) {
    store.SetPassword(Cfg.FTPInfoArr[n].CfgName, Cfg.FTPInfoArr[n].Password);
  }
  if (!store.Save()) {
    message = "Error writing the FTP password file:\n(" + store.FileName().string() + ")";
    return false;
  }
  return true;
}

// The fixed wording used when the file cannot be read whole. The reason is mapped to text by
// KeptFileRefusal.
std::string CfgFileRefusal(const fs::path& FileName, basin::WholeFile Why) {
  static constexpr TKeptFileWords words{
      .Title = "The configuration file",
      .Kind = "configuration file",
      .Most = MaxCfgFileBytes,
      .NotRegular = ", so it was not read.",
      .TooLarge = ", so it was not read.",
      .Unreadable = ".",
  };
  return KeptFileRefusal(words, FileName, Why);
}

std::int32_t ReadFcstStart(std::string_view Text) {
  const std::string_view text = vorneutil::stripped(Text);
  // The end-of-provisional-data word, in any case and with blanks stripped, gives
  // FcstStartAtProvEnd. A date that does not give a positive day sequence gives FcstStartNoDay.
  if (vorneutil::sametextnocase(text, EndOfProvisionalData)) return FcstStartAtProvEnd;
  const std::int32_t seq = MMDDYYYY_To_DaySeq(text);
  return seq > 0 ? seq : FcstStartNoDay;
}

void StoreFcstStart(CfgSimulate& Simulate, std::string_view Text) {
  Simulate.SimFileFcstStart = std::string(Text);
  Simulate.SimFileFcstStartSeq = ReadFcstStart(Text);
}

void SetFcstStart(CfgSimulate& Simulate, std::int32_t Seq) {
  // The inverse of ReadFcstStart: FcstStartAtProvEnd is stored as the word, and any other sequence
  // as its date text.
  StoreFcstStart(Simulate, Seq == FcstStartAtProvEnd ? std::string(EndOfProvisionalData) : SeqNumToString(Seq, 4));
}

TCfgFile::TCfgFile(TCfgFileEnv env) : Env(std::move(env)) {}

void TCfgFile::SendMemoMessage(const std::string& MsgTxt) const {
  // Both message hooks may be unset, and messages are then dropped. FileFtpEntries relies on this
  // to read quietly.
  if (Env.StatusMessage) Env.StatusMessage(MsgTxt);
}

void TCfgFile::ShowError(const std::string& text) const {
  if (Env.ErrorDialog) Env.ErrorDialog(text);
}

// ---- Reading -------------------------------------------------------------------

void TCfgFile::LoadLines(std::string_view bytes) {
  // Both buffers are rebuilt from scratch. An empty input leaves them empty, and every key then
  // takes its default.
  FileBuf.clear();
  UpperBuf.clear();
  std::size_t count = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  // Counts a last line that has no line feed. For example, "A=1\nB=2" gives 2 lines.
  if (!bytes.empty() && bytes.back() != '\n') ++count;  // a last line without its line feed
  if (count > MaxLinesInCfgFile) {
    // The message only warns. The loop below still keeps the first MaxLinesInCfgFile lines and
    // drops the rest.
    SendMemoMessage("Configuration file has too many lines.  Max is 2048.");
  }

  std::size_t start = 0;
  while (start < bytes.size() && FileBuf.size() < MaxLinesInCfgFile) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string line;
    for (const char ch : bytes.substr(start, end - start)) {
      const auto u = static_cast<unsigned char>(ch);
      // Control characters and DEL are dropped, so the CR of a CRLF line and any tabs disappear
      // from the value.
      if (u >= 32 && u != 127) line += ch;
    }
    if (line.size() > MaxCfgLineLength) {
      SendMemoMessage("Configuration file line " + std::to_string(FileBuf.size() + 1) +
                      " is longer than 255 characters and was ignored.");
      // A line that is too long is kept as an empty line, so lines keep their numbers in later
      // messages.
      line.clear();
    }
    // UpperBuf[k] is FileBuf[k] in capitals. FindValue searches the one and returns text from the
    // other at the same offset.
    UpperBuf.push_back(vorneutil::capsof(line));
    FileBuf.push_back(std::move(line));
    start = end + 1;
  }
}

std::optional<std::string> TCfgFile::FindValue(std::string_view SrchStr) const {
  const std::string search = vorneutil::capsof(SrchStr) + "=";
  for (std::size_t k = 0; k < FileBuf.size(); ++k) {
    // KEY= may stand anywhere in a line, not only at its start. The first line in file order that
    // holds it gives the value.
    const std::size_t at = UpperBuf[k].find(search);
    // The value is the rest of the line in its original case, with no trimming.
    if (at != std::string::npos) return FileBuf[k].substr(at + search.size());
  }
  return std::nullopt;
}

void TCfgFile::ReadCfgString(std::string_view SrchStr, std::string& Rtn,
                             std::string_view DefaultStr) const {
  const std::optional<std::string> v = FindValue(SrchStr);
  // An empty value counts as missing, so an empty string can never be read back; it gives the
  // default.
  Rtn = v && !v->empty() ? *v : std::string(DefaultStr);
}

void TCfgFile::ReadCfgInteger(std::string_view SrchStr, std::int32_t& Rtn, std::int32_t DefaultInt,
                              std::int32_t MinVal, std::int32_t MaxVal) const {
  // Inverted bounds fall back to the wide range. For example, a screen width of 0 gives
  // MainWinPosLeft the bounds 0..-5, which becomes -9999999..9999999.
  if (MaxVal < MinVal) {
    MinVal = -9999999;
    MaxVal = 9999999;
  }
  Rtn = DefaultInt;
  const std::optional<std::string> v = FindValue(SrchStr);
  if (!v || v->empty()) return;
  std::int32_t n = 0;
  // Text that is not a whole integer keeps the default, and the default is clamped too. For
  // example, "abc" with default 50 and bounds 0..40 reads 40.
  if (detail::strictint(*v, n)) Rtn = n;
  Rtn = std::min(std::max(Rtn, MinVal), MaxVal);
}

void TCfgFile::ReadCfgBoolean(std::string_view SrchStr, bool& Rtn, bool DefaultVal) const {
  Rtn = DefaultVal;
  const std::optional<std::string> v = FindValue(SrchStr);
  if (!v) return;
  // Any text other than TRUE or FALSE, including an empty value, keeps the default.
  if (vorneutil::sametextnocase(*v, "TRUE")) Rtn = true;
  if (vorneutil::sametextnocase(*v, "FALSE")) Rtn = false;
}

void TCfgFile::ReadCfgColor(std::string_view SrchStr, TColor& Rtn, TColor DefaultColor) const {
  Rtn = DefaultColor;
  const std::optional<std::string> v = FindValue(SrchStr);
  std::int32_t n = 0;
  // Colours are not clamped. Any whole integer that strictint accepts is taken.
  if (v && detail::strictint(*v, n)) Rtn = n;
}

void TCfgFile::ReadCfgFtpEntry(int Num, TMyFtpInfo& Ftp1) const {
  ClearFtpInfo(Ftp1);
  // Each entry's keys carry the entry number as vorneutil::twodigits formats it, for example
  // FTPHostName plus that text.
  const std::string nn = vorneutil::twodigits(Num);
  ReadCfgString("FTPCfgName" + nn, Ftp1.CfgName, "");
  ReadCfgString("FTPHostName" + nn, Ftp1.HostName, "");
  ReadCfgString("FTPUserName" + nn, Ftp1.UserName, "");
  ReadCfgString("FTPPassword" + nn, Ftp1.Password, "");
  ReadCfgString("FTPFileList" + nn, Ftp1.FileList, "");
  std::string saveas;
  ReadCfgString("FTPSaveAs" + nn, saveas, "");
  Ftp1.SaveAs = Path(saveas);
}

bool TCfgFile::ReadCfgFile(const fs::path& FileName, TMyCfgInfo& Cfg) {
  if (FileName.empty()) return false;
  std::string bytes;
  // A missing file returns false without a dialog. Any other refusal is shown, and nothing is
  // changed.
  if (const basin::WholeFile got = basin::readwhole(FileName, bytes, MaxCfgFileBytes); got != basin::WholeFile::read) {
    if (got != basin::WholeFile::missing && Env.ErrorDialog) Env.ErrorDialog(CfgFileRefusal(FileName, got));
    return false;
  }
  LoadLines(bytes);

  TCredentialStore store(Env.CredentialsFile);
  if (!store.Load()) {
    // A credentials store that cannot be loaded only produces messages. Reading goes on with the
    // passwords in the file.
    for (const std::string& line : CredentialsLoadFailure(store)) SendMemoMessage(line);
  }
  // The forecast start check runs only after every key has been read.
  if (!interpret(store, Cfg)) return false;
  if (Cfg.Simulate.SimFileFcstStartSeq == FcstStartNoDay) {
    SendMemoMessage("The forecast start SimFileFcstStart=" + Cfg.Simulate.SimFileFcstStart + " of " +
                    FileName.string() + " is no day of the calendar (MM/DD/YYYY).");
  }
  return true;
}

bool TCfgFile::interpret(const TCredentialStore& store, TMyCfgInfo& Cfg) {
  try {
    // The record is cleared first, so any key not read keeps its cleared value. An exception
    // partway leaves the record partly filled and returns false.
    ClearCfgInfo(Cfg);
    ReadOp op{*this, store};
    eachkey(op, Cfg, Env);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TCfgFile::ReadDefaults(TMyCfgInfo& Cfg) {
  // An empty buffer makes every key take its default, so this gives the default configuration.
  LoadLines({});
  interpret(TCredentialStore(Env.CredentialsFile), Cfg);
}

// ---- Writing -------------------------------------------------------------------

std::vector<TMyFtpInfo> TCfgFile::FileFtpEntries(const fs::path& FileName) const {
  std::vector<TMyFtpInfo> entries;
  std::string bytes;
  // An old file that cannot be read gives no entries, so no password is kept.
  if (basin::readwhole(FileName, bytes, MaxCfgFileBytes) != basin::WholeFile::read) return entries;
  // A copy of the environment without hooks, so reading the old file raises no messages or
  // dialogs.
  TCfgFileEnv quiet = Env;
  quiet.StatusMessage = nullptr;
  quiet.ErrorDialog = nullptr;
  TCfgFile old(quiet);
  old.LoadLines(bytes);
  std::int32_t n = 0;
  old.ReadCfgInteger("FtpEntries", n, 0, 0, MaxFtpEntryRange::hi);
  for (int k = 1; k <= n; ++k) {
    TMyFtpInfo e;
    old.ReadCfgFtpEntry(k, e);
    // Only entries with a password are kept, since only those matter to WriteOp.
    if (!e.Password.empty()) entries.push_back(std::move(e));
  }
  return entries;
}

void TCfgFile::WriteCfgString(std::string_view SrchStr, std::string_view ValStr) {
  // Counts the key, '=', the value and CR LF. For example, a 10-character key and a 243-character
  // value give 256, so the line is refused when MaxCfgLineLength is 255, and the key then reads
  // back as its default.
  const std::size_t length = SrchStr.size() + 1 + ValStr.size() + 2;
  if (length > MaxCfgLineLength) {
    ShowError("The value of " + std::string(SrchStr) +
              " is too long for the configuration file (a line holds at most 255 characters) "
              "and was not saved.");
    return;
  }
  OutBuf.append(SrchStr);
  OutBuf += '=';
  OutBuf.append(ValStr);
  OutBuf += "\r\n";
}

void TCfgFile::WriteCfgInteger(std::string_view SrchStr, std::int32_t Val) {
  WriteCfgString(SrchStr, std::to_string(Val));
}

void TCfgFile::WriteCfgBoolean(std::string_view SrchStr, bool Val) {
  WriteCfgString(SrchStr, Val ? "TRUE" : "FALSE");
}

void TCfgFile::WriteCfgColor(std::string_view SrchStr, TColor Val) {
  WriteCfgString(SrchStr, std::to_string(Val));
}

void TCfgFile::WriteCfgFtpEntry(int Num, const TMyFtpInfo& Ftp1, std::string_view KeptPassword) {
  const std::string nn = vorneutil::twodigits(Num);
  WriteCfgString("FTPCfgName" + nn, Ftp1.CfgName);
  WriteCfgString("FTPHostName" + nn, Ftp1.HostName);
  WriteCfgString("FTPUserName" + nn, Ftp1.UserName);
  WriteCfgString("FTPPassword" + nn, KeptPassword);
  WriteCfgString("FTPFileList" + nn, Ftp1.FileList);
  WriteCfgString("FTPSaveAs" + nn, Ftp1.SaveAs.Text());
}

// Cfg is taken by value, so clamping the entry count here does not change the caller's record.
bool TCfgFile::WriteCfgFile(const fs::path& FileName, TMyCfgInfo Cfg) {
  if (FileName.empty()) return false;
  Cfg.Ftp.FTPEntries = std::clamp(Cfg.Ftp.FTPEntries, 0, MaxFtpEntryRange::hi);

  // The passwords first, so that a password read from an older file is
  // kept in the store before the file loses it. When the store cannot take
  // them, the passwords the file holds stay in it.
  std::string message;
  std::vector<TMyFtpInfo> kept;
  // No names are deleted here. Only the current entries' passwords are set in the store.
  if (!StoreFtpPasswords(Env.CredentialsFile, Cfg.Ftp, {}, message)) {
    ShowError(message + "\n" + std::string(FtpPasswordsNotMoved));
    // Runs before the file is replaced, so the old passwords are read from the old file.
    kept = FileFtpEntries(FileName);
  }

  // OutBuf must start empty, because the Write calls only append to it.
  ClearOutput();
  WriteOp op{*this, kept};
  eachkey(op, Cfg, Env);

  // The whole text is written in one replacement. Nothing is written unless every key has been
  // formatted.
  if (!basin::paths::replacefile(FileName, OutBuf)) {
    std::error_code ec;
    const fs::path folder = FileName.has_parent_path() ? FileName.parent_path() : fs::path(".");
    // A missing folder, or a target that is itself a folder, is reported as failing to open. Any
    // other failure is reported as failing to write.
    if (!fs::is_directory(folder, ec) || fs::is_directory(FileName, ec)) {
      ShowError("Error opening the configuration file for output:\n(" + FileName.string() + ")");
    } else {
      ShowError("Error writing to the configuration file:\n(" + FileName.string() + ")");
    }
    return false;
  }
  return true;
}

}  // namespace tarv
