// MyTypes: the vocabulary every page, dialog and worker of the workbench
// shares: the lake tables, the message numbers, the enumerations and the
// records that carry the configuration and the inputs of the worker threads.
//
// Tables and arrays keep the system's own index ranges (lake numbers 1..8,
// FTP entries 1..25, ...) through IdxArray, so that LakeDirs[1] is the
// directory of lake 1 as everywhere else in the system.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tarv/common/cfgpath.h"
#include "tarv/common/viewtype.h"

namespace tarv {

// A fixed array indexed Lo..Hi.
template <class T, int Lo, int Hi>
struct IdxArray {
  static_assert(Hi >= Lo);
  static constexpr int lo = Lo;
  static constexpr int hi = Hi;
  static constexpr std::size_t count = static_cast<std::size_t>(Hi - Lo + 1);

  std::array<T, count> items{};

  constexpr T& operator[](int i) {
    assert(i >= Lo && i <= Hi);
    return items[static_cast<std::size_t>(i - Lo)];
  }
  constexpr const T& operator[](int i) const {
    assert(i >= Lo && i <= Hi);
    return items[static_cast<std::size_t>(i - Lo)];
  }
  static constexpr bool inrange(int i) { return i >= Lo && i <= Hi; }
  constexpr auto begin() { return items.begin(); }
  constexpr auto end() { return items.end(); }
  constexpr auto begin() const { return items.begin(); }
  constexpr auto end() const { return items.end(); }
  constexpr void fill(const T& v) { items.fill(v); }
  friend bool operator==(const IdxArray&, const IdxArray&) = default;
};

// ---------------------------------------------------------------------------
// Lake tables, indexed by lake number 1..8 (entry 0 is unused and blank).
// These are the workbench's own tables: LakeName10 holds 9 characters and
// "Mic-Huron", FullLakeName is padded to 20 characters, and MHU has no
// subbasins of its own (-1).

inline constexpr int NumLakes = 8;

inline constexpr std::array<std::string_view, 9> LakeCode = {
    "", "SUP", "MIC", "HUR", "GEO", "STC", "ERI", "ONT", "MHU"};

inline constexpr std::array<std::string_view, 9> LakeName10 = {
    "",          "Superior ", "Michigan ", "Huron    ", "Georgian ",
    "St. Clair", "Erie     ", "Ontario  ", "Mic-Huron"};

inline constexpr std::array<std::string_view, 9> FullLakeName = {
    "",
    "Lake Superior       ",
    "Lake Michigan       ",
    "Lake Huron          ",
    "Georgian Bay        ",
    "Lake St. Clair      ",
    "Lake Erie           ",
    "Lake Ontario        ",
    "Lake Michigan-Huron "};

inline constexpr std::array<int, 9> LkSubbasins = {0, 22, 27, 16, 13, 7, 21, 15, -1};

// ---------------------------------------------------------------------------
// Constants.

// Sent to an open station or forecast page: the configuration changed.
inline constexpr int WM_NEWCFGFILE = 2025;
// Sent by a page to the main window when a worker starts or ends.
inline constexpr int WM_DISABLEMENU = 2026;
inline constexpr int WM_ENABLEMENU = 2027;
inline constexpr int WM_DISABLETOOLBAR = 2028;
inline constexpr int WM_ENABLETOOLBAR = 2029;

// Index range of the stored FTP configurations.
struct MaxFtpEntryRange {
  static constexpr int lo = 1;
  static constexpr int hi = 25;
};
// Number of outlook quantile rows of a plot (one colour each).
inline constexpr int MaxPlotOtlkBars = 9;
// Given to the graph for a missing X or Y value.
inline constexpr int MyNullDataValueInt = -99999;

// ---------------------------------------------------------------------------
// Enumerations (each stored as one byte).

// The page shown in the main window.
enum class TMyActiveWindow : std::uint8_t { AWNone, AWStation, AWOutlook, AWSimFile, AWForecast, AWView };

// Where the station-file run takes its data.
enum class TStationFileSrc : std::uint8_t { FSExistingFiles, FSMCCFile, FSFTP };

// The style of a plotted line.
enum class TMyPlotLineType : std::uint8_t {
  LT_Thin,
  LT_Medium,
  LT_Thick,
  LT_ExtraThick,
  LT_MedThin,
  LT_MedThick,
  LT_Dash,
  LT_Dot,
  LT_DashDot,
  LT_DashDotDot,
  LT_Undefined
};

// The output of an all-plots run.
enum class TMyPlotFileType : std::uint8_t { pftWMF, pftBMP, pftPrint, pftWmfBmp, pftUndefined };

// The main window's state as the configuration keeps it.
enum class TWindowState : std::uint8_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// A colour: red in the low byte, green in the middle byte, blue in the high byte.
using TColor = std::int32_t;

// ---------------------------------------------------------------------------
// Small array types, indexed by lake number 1..7.

// [lake][0] evaporation model, [lake][1] runoff model.
using TProcessArray = IdxArray<std::array<bool, 2>, 1, 7>;
// One directory per lake, as the configuration holds it.
using TLakeDirArray = IdxArray<CfgPath, 1, 7>;
// [lake][1] lower and [lake][2] upper bound of a latitude or longitude box.
using TLLBoxArray = IdxArray<IdxArray<float, 1, 2>, 1, 7>;

// ---------------------------------------------------------------------------
// Records.

// One stored FTP configuration.
struct TMyFtpInfo {
  std::string CfgName;   // name under which the user stored it
  std::string HostName;  // FTP server
  std::string UserName;  // login name
  std::string Password;  // as the user typed it (never written to the configuration file)
  std::string FileList;  // remote file names separated by ";"
  CfgPath SaveAs;        // local path of the downloaded data
  std::int32_t FilesDone = 0;  // count kept by the download; not stored
  friend bool operator==(const TMyFtpInfo&, const TMyFtpInfo&) = default;
};

using TMyFtpInfoArr = IdxArray<TMyFtpInfo, MaxFtpEntryRange::lo, MaxFtpEntryRange::hi>;

// The most history values a graph is asked to show. A graph's exported
// picture is 750 pixels wide and leaves some 640 of them to its periods
// (history and outlook): more history periods than this could not each get
// a pixel column. It also bounds the legend's placement search, whose work
// grows with the square of the history periods, to a small part of a second.
inline constexpr std::int32_t MaxPlotHistVals = 600;

// Plot settings.
struct TMyPlotInfo {
  std::string LakeName;  // a full lake name
  TDataInterval TimeInt = TDataInterval::daily;
  TDataType DataType = TDataType::runoff_lake;
  std::int32_t NumHVals = 0;  // historical values shown (1 .. MaxPlotHistVals)
  bool NewWindow = false;     // plots open in a window of their own
  std::int32_t NWLeft = 0, NWTop = 0, NWHeight = 0, NWWidth = 0;
  TColor ColorDesk = 0, ColorBG = 0, ColorHist = 0, Color50P = 0, ColorRec = 0, ColorAvg = 0,
         ColorReg = 0, ColorCD = 0, ColorFSD = 0;
  IdxArray<TColor, 1, MaxPlotOtlkBars> ColorOtlk{};
  TMyPlotLineType LineStyleHist = TMyPlotLineType::LT_Thin;
  TMyPlotLineType LineStyleMedian = TMyPlotLineType::LT_Thin;
  TMyPlotLineType LineStyleRecord = TMyPlotLineType::LT_Thin;
  TMyPlotLineType LineStyleLTMean = TMyPlotLineType::LT_Thin;
  std::string FontTitleName, FontLabelName;
  friend bool operator==(const TMyPlotInfo&, const TMyPlotInfo&) = default;
};

// The workbench configuration, one part per concern, each a member of the
// record (TMyCfgInfo). Each page works on its own part and the lake
// directories, and is handed those parts alone.

// The configuration's name and directories, which every page reads.
struct CfgDirectories {
  std::string CfgName;
  // 1..7 lake directories SUP..ONT, 8 MHU, 9 lake-level directory,
  // 10 programs directory; 11 is not used.
  IdxArray<CfgPath, 1, 11> LakeDirs{};
  friend bool operator==(const CfgDirectories&, const CfgDirectories&) = default;
};

// The station page's settings.
struct CfgStation {
  std::string StnDatSrc;   // "existing", "mccfile" or "ftp" (any case)
  CfgPath StnSrcDir;       // directory of existing station files
  CfgPath StnMCCFile;      // MCC-format input file
  CfgPath StnDestDir;
  std::string ZipDestDir;  // "station", or anything else for the lake directories
  bool StnClearDest = false;
  bool StnDoRun = false;
  bool StnDoEvap = false;
  bool DelStnFiles = false;
  bool AddToTarv = false;
  IdxArray<bool, 1, 7> StnDoLake{};
  std::int32_t StnFormPageNum = 0;  // the sub-page shown last
  friend bool operator==(const CfgStation&, const CfgStation&) = default;
};

// The stored FTP configurations (the FTP settings dialog's) and the one in use.
struct CfgFtp {
  TMyFtpInfoArr FTPInfoArr{};
  TMyFtpInfo FTPInfoNow;
  std::int32_t FTPEntries = 0;   // stored FTP configurations (0..25)
  std::int32_t FTPEntryNum = 0;  // the one in use, 0 for none
  friend bool operator==(const CfgFtp&, const CfgFtp&) = default;
};

// The forecast page's settings.
struct CfgForecast {
  IdxArray<bool, 1, 7> FcsDoLake{};
  IdxArray<std::string, 1, 7> SimFileSrc{};
  IdxArray<std::string, 1, 7> FcsSimFile{};
  std::array<std::int32_t, 5> FcstColWidths{};  // indexed 0..4
  friend bool operator==(const CfgForecast&, const CfgForecast&) = default;
};

// The stored forecast start that stands for the day after the end of the
// provisional data.
inline constexpr std::string_view EndOfProvisionalData = "EndOfProvisionalData";
// SimFileFcstStartSeq besides a day: the end of the provisional data, and a
// stored text that names no day of the calendar.
inline constexpr std::int32_t FcstStartAtProvEnd = 0;
inline constexpr std::int32_t FcstStartNoDay = -1;

// The SIMULATE page's settings.
struct CfgSimulate {
  IdxArray<bool, 1, 7> SimFileLakesOn{};
  std::string SimFileFcstStart;   // as stored: EndOfProvisionalData or "MM/DD/YYYY"
  // The forecast start as SimFileFcstStart was read when the configuration
  // was (ReadFcstStart), or set with it (SetFcstStart): a day sequence
  // number, FcstStartAtProvEnd or FcstStartNoDay. Nobody reads the text
  // again.
  std::int32_t SimFileFcstStartSeq = FcstStartNoDay;
  std::string SimFileOtlkStart;   // "MatchFcstStart" or "MM/DD"
  std::int32_t SimFileFcstLen = 0;  // months
  std::string SimFileYearsToUse;  // one of "Y", "N", "?" per year from 1948 on
  std::int32_t SimFormPageNum = 0;  // the sub-page shown last
  friend bool operator==(const CfgSimulate&, const CfgSimulate&) = default;
};

// The plot page's settings.
struct CfgPlot {
  TMyPlotInfo PlotInfo;
  std::int32_t PlotLeftPaneWidth = 0;
  friend bool operator==(const CfgPlot&, const CfgPlot&) = default;
};

// The main window's placement and the page shown last.
struct CfgWindow {
  std::int32_t MainWinPosLeft = 0, MainWinPosTop = 0, MainWinWidth = 0, MainWinHeight = 0;
  TWindowState MainWinState = TWindowState::wsNormal;
  TMyActiveWindow MainActiveWindow = TMyActiveWindow::AWNone;
  std::int32_t TopPanelHeight = 0;
  std::int32_t StatusBarMsgWidth = 0;
  friend bool operator==(const CfgWindow&, const CfgWindow&) = default;
};

// The whole workbench configuration, by concern: a page, a worker or a
// routine takes the parts it uses (Cfg.Station.StnDoRun, Cfg.Plot.PlotInfo).
// The fields keep the names of Tarv.CFG's record.
struct TMyCfgInfo {
  CfgDirectories Dirs;
  CfgStation Station;
  CfgFtp Ftp;
  CfgForecast Forecast;
  CfgSimulate Simulate;
  CfgPlot Plot;
  CfgWindow Window;
  friend bool operator==(const TMyCfgInfo&, const TMyCfgInfo&) = default;
};

// Content of one SIMULATE file as the workbench reads it.
struct TSimFileInfo {
  std::int32_t NumLakes = 0;
  IdxArray<std::string, 1, 10> LakeNames{};
  std::int32_t FStartSeq = 0;  // forecast start, day sequence number
  std::int32_t HStartSeq = 0;  // partial historical start: its day and month in 2000
  std::int32_t TodaysSeq = 0;  // date of the forecast
  std::int32_t FcstLen = 0;    // months
  std::int32_t NumYears = 0;
  IdxArray<std::int32_t, 1, 100> ScenYears{};
  friend bool operator==(const TSimFileInfo&, const TSimFileInfo&) = default;
};

// The FTP client the station-file thread downloads with (defined by the FTP layer).
class FtpClient;

// Inputs of the station-file thread, filled by the station page before the
// thread starts and not changed while it runs.
struct TMakeStnInfo {
  FtpClient* FtpComponent = nullptr;  // not owned
  TStationFileSrc FileSrc = TStationFileSrc::FSExistingFiles;
  TMyFtpInfo FtpInfo;
  TProcessArray ProcessList{};
  TLakeDirArray Lake_Path{};
  TLLBoxArray LatBox{};
  TLLBoxArray LongBox{};
  CfgPath EBFileText;     // MCC file
  CfgPath EBStnDirText;   // station directory
  CfgPath EBDestDirText;  // destination directory
  bool ClearDestDir = false;
  bool ZipInStnDir = false;
  bool ZipInLakeDir = false;
  bool DoEvapStns = false;
  bool DoRunStns = false;
  bool DeleteStns = false;
};

// Inputs of the provisional-data thread.
struct TAddPrvDataInfo {
  bool ZipInStnDir = false;  // the archives are in the station directory
  TProcessArray ProcessList{};
  TLakeDirArray Lake_Dir{};
  CfgPath StnSrcDir;
  friend bool operator==(const TAddPrvDataInfo&, const TAddPrvDataInfo&) = default;
};

}  // namespace tarv
