// Peak resident memory of the station step as the forecaster runs it
// unattended: the workbench, headless, on a demo lake tree,
//   tarv AUTOSTN <tree>/Tarv.CFG
// (station files made from an MCC-format file, sorted into the seven lakes'
// archives, and added to every lake's provisional data through Drosk). Each
// run gets a new demo tree (generated in a child process, so that neither
// its memory nor this program's counts):
//   demo   the tree as generated, with its own small MCC file
//   file   the tree's MCC file replaced by one of --mb megabytes (1024)
//   ftp    the same tree fetched by FTP: an MCC file of --ftpmb megabytes
//          (200; a download stops at 256 MB) on a loopback server
//          (pyftpdlib), and the tree's MCC file as it is
//   line   the tree's MCC file replaced by one line of --linemb megabytes
//          (300) without a line end, which the station step refuses
//   ftpline the same line fetched by FTP before the tree's MCC file (the
//          download joins them, the station step refuses the line)
// The large files hold 300 stations per lake around the middle of its
// search box, two runoff-model stations to one evaporation-model station,
// each with as many data lines as the size asks: the days of the week
// before the forecast start, the tree's own station days, again and again
// (a station's reports sent over and over). The whole volume goes through
// every step of the workbench: the conversion, the archives, the station
// files unpacked and Drosk's provisional data; the Drosk stand-in keeps one
// value per station and day of its provisional data in memory, which stays
// that of a week. Each figure is the run's ru_maxrss; the large runs must
// stay within 64 MB of the demo run (the exit code is 1 when one does not,
// or when a run fails; a run of the long line fails when the step does not
// refuse the line with its message).
//
//   stationmemory_bench [--mb 1024] [--ftpmb 200] [--linemb 300] [--dir /tmp]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "basin/calendar.h"
#include "demo/demotree.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/settings.h"
#include "tarv/station/mkstnthread.h"
#include "testsupport/ftpserver.h"
#include "testsupport/mccfiles.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

constexpr long boundkib = 64 * 1024;
constexpr int stationsperlake = 300;

// A new demo tree in top, made by a child process; false when it fails.
bool maketree(const fs::path& top) {
  const pid_t child = fork();
  if (child == 0) {
    try {
      demo::generate(top, demo::Settings{});
      _exit(0);
    } catch (const std::exception& e) {
      std::cerr << "stationmemory_bench: " << e.what() << "\n";
      _exit(1);
    }
  }
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An MCC-format file of about bytes bytes, written as it is made.
bool writemcc(const fs::path& p, std::uint64_t bytes) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return false;
  tarv::TLLBoxArray lat, lon;
  tarv::FillStationSearchBoxes(lat, lon);
  constexpr std::uint64_t linebytes = 27;  // an average data line with its CRLF
  const std::uint64_t days = std::max<std::uint64_t>(1, bytes / (7 * stationsperlake) / linebytes);
  // The dates of the station days before the forecast start, which the
  // lines take in turn.
  std::vector<std::string> dates;
  const demo::Settings settings;
  const int32_t start =
      *basin::calendar::daynumber(settings.fcststart.day, settings.fcststart.month, settings.fcststart.year);
  for (int32_t d = demo::stationdays; d >= 1; --d) {
    const auto dmy = *basin::calendar::dateof(start - d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3d%3d%5d", static_cast<int>(dmy.day), static_cast<int>(dmy.month),
                  static_cast<int>(dmy.year));
    dates.emplace_back(buf);
  }
  bool ok = true;
  for (int l = 1; l <= 7 && ok; ++l) {
    const double clat = (lat[l][1] + lat[l][2]) / 2.0;
    const double clon = (lon[l][1] + lon[l][2]) / 2.0;
    for (int k = 0; k < stationsperlake && ok; ++k) {
      const bool evap = k % 3 == 2;
      const std::string id = "B" + std::to_string(l) + (evap ? "E" : "R") + std::to_string(1000 + k);
      const std::string head = "$\r\n" + testsupport::mccheader(id, clat + 0.001 * (k % 50),
                                                                -clon + 0.001 * (k / 50), "BENCH " + id) +
                               "\r\n";
      ok = std::fputs(head.c_str(), f) >= 0;
      for (std::uint64_t d = 0; d < days && ok; ++d) {
        const int v = static_cast<int>((d + static_cast<std::uint64_t>(k)) % 300);
        const char* date = dates[d % dates.size()].c_str();
        if (evap) {
          ok = std::fprintf(f, "%s%4d%4d%4d%4d\r\n", date, v, v - 30, v % 90, v % 10) > 0;
        } else {
          ok = std::fprintf(f, "%s%4d%4d%4d\r\n", date, v - 100, v, v % 200) > 0;
        }
      }
    }
  }
  return std::fclose(f) == 0 && ok;
}

// A file of one line of bytes bytes without a line end: the digits and
// blanks of data lines, run together.
bool writeline(const fs::path& p, std::uint64_t bytes) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return false;
  const std::string piece = [] {
    std::string d;
    while (d.size() < (1 << 16)) d += "  1  1 2000  10  20  30";
    return d;
  }();
  bool ok = true;
  for (std::uint64_t left = bytes; left > 0 && ok;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    ok = std::fwrite(piece.data(), 1, n, f) == n;
    left -= n;
  }
  return std::fclose(f) == 0 && ok;
}

// The tree's station page set to fetch files by FTP from 127.0.0.1:port
// into its MCC file's place.
bool setftp(const fs::path& top, std::uint16_t port, const std::string& files) {
  tarv::TCfgFileEnv env;
  std::string failure;
  env.ErrorDialog = [&failure](const std::string& m) { failure = m; };
  env.StatusMessage = [](const std::string&) {};
  env.CredentialsFile = top / tarv::CredentialsFileLeaf;
  tarv::TCfgFile cfg(env);
  tarv::TMyCfgInfo c;
  if (!cfg.ReadCfgFile(top / tarv::DefaultConfigFileName, c)) return false;
  tarv::TMyFtpInfo ftp;
  ftp.CfgName = "Bench";
  ftp.HostName = "127.0.0.1:" + std::to_string(port);
  ftp.UserName = "forecast";
  ftp.Password = "bench";
  ftp.FileList = files;
  ftp.SaveAs = tarv::CfgPath((top / demo::stationdirname / demo::mccname).string());
  c.Ftp.FTPInfoArr[1] = ftp;
  c.Ftp.FTPInfoNow = ftp;
  c.Ftp.FTPEntries = 1;
  c.Ftp.FTPEntryNum = 1;
  c.Station.StnDatSrc = "ftp";
  return cfg.WriteCfgFile(top / tarv::DefaultConfigFileName, c) && failure.empty();
}

struct Run {
  bool ok = false;
  long maxrss = 0;  // KiB
  double seconds = 0;
};

// The station step's refusal of the long line, the first of its input.
const std::string refusal = "Line 1 of the input file is longer than 4096 characters.";

// tarv AUTOSTN on the tree, headless and unattended; with refused, a run
// that ends with exit code 1 after the refusal of the long line is the one
// asked for.
Run runtarv(const fs::path& top, bool refused = false) {
  Run r;
  const fs::path tarv = fs::path(testsupport::bindir()) / "tarv";
  const std::string cfg = (top / tarv::DefaultConfigFileName).string();
  // Headless and unattended, with the tree's own settings and credentials,
  // whatever the TARV_ variables of the caller say.
  const testsupport::Start start{
      .argzero = "tarv",
      .environment = {"QT_QPA_PLATFORM=offscreen", "TARV_*", "TARV_NONINTERACTIVE=1",
                      "TARV_SETTINGS_FILE=" + (top / "Tarv.ini").string(),
                      "TARV_CREDENTIALS_FILE=" + (top / tarv::CredentialsFileLeaf).string()}};
  const auto t0 = std::chrono::steady_clock::now();
  const int pid = testsupport::startexecutable(tarv, {"AUTOSTN", cfg}, fs::current_path(), top / "bench.log", start);
  const int code = testsupport::waitprogram(pid, &r.maxrss);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const std::string log = testsupport::readfile(top / "logfile.txt");
  r.ok = code == (refused ? 1 : 0) &&
         log.find(refused ? refusal : "Finished adding new station data to provisional databases.") !=
             std::string::npos;
  if (!r.ok) std::cerr << "stationmemory_bench: the run in " << top << " failed (see logfile.txt, bench.log)\n";
  return r;
}

std::uint64_t filesize(const fs::path& p) {
  std::error_code ec;
  const auto n = fs::file_size(p, ec);
  return ec ? 0 : static_cast<std::uint64_t>(n);
}

void report(const char* what, std::uint64_t bytes, const Run& r, const Run* base) {
  std::printf("  %-7s MCC input %9.1f MB  peak %7.1f MB", what, static_cast<double>(bytes) / 1048576.0,
              static_cast<double>(r.maxrss) / 1024.0);
  if (base) std::printf("  (%+7.1f MB)", static_cast<double>(r.maxrss - base->maxrss) / 1024.0);
  std::printf("  %6.1f s%s\n", r.seconds, r.ok ? "" : "  FAILED");
}

int usage() {
  std::cerr << "usage: stationmemory_bench [--mb 1024] [--ftpmb 200] [--linemb 300] [--dir /tmp]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mb = 1024;
  std::uint64_t ftpmb = 200;
  std::uint64_t linemb = 300;
  fs::path dir = "/tmp";
  for (int i = 1; i < argc; i += 2) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    if (a == "--mb") {
      mb = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (a == "--ftpmb") {
      ftpmb = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (a == "--linemb") {
      linemb = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (a == "--dir") {
      dir = argv[i + 1];
    } else {
      return usage();
    }
  }
  if (mb == 0 || ftpmb == 0 || linemb == 0) return usage();

  std::printf("Peak resident memory of tarv AUTOSTN (bound: the demo run + %ld MB), trees in %s\n",
              boundkib / 1024, dir.c_str());
  bool ok = true;

  // The demo tree as it is.
  Run demorun;
  std::uint64_t demobytes = 0;
  {
    const testsupport::TempDir tmp(false, dir);
    const fs::path top = tmp / "t";
    if (!maketree(top)) return 1;
    demobytes = filesize(top / demo::stationdirname / demo::mccname);
    demorun = runtarv(top);
    ok = ok && demorun.ok;
  }
  report("demo", demobytes, demorun, nullptr);

  // A large MCC file.
  {
    const testsupport::TempDir tmp(false, dir);
    const fs::path top = tmp / "t";
    const fs::path mcc = top / demo::stationdirname / demo::mccname;
    if (!maketree(top) || !writemcc(mcc, mb << 20)) return 1;
    const std::uint64_t bytes = filesize(mcc);
    const Run r = runtarv(top);
    report("file", bytes, r, &demorun);
    ok = ok && r.ok && r.maxrss - demorun.maxrss <= boundkib;
  }

  // One long line without a line end in place of the MCC file.
  {
    const testsupport::TempDir tmp(false, dir);
    const fs::path top = tmp / "t";
    const fs::path mcc = top / demo::stationdirname / demo::mccname;
    if (!maketree(top) || !writeline(mcc, linemb << 20)) return 1;
    const std::uint64_t bytes = filesize(mcc);
    const Run r = runtarv(top, true);
    report("line", bytes, r, &demorun);
    ok = ok && r.ok && r.maxrss - demorun.maxrss <= boundkib;
  }

  // The same fetched by FTP: a large file (or the long line) and the tree's
  // own, joined.
  for (const bool line : {false, true}) {
    const char* what = line ? "ftpline" : "ftp";
    const testsupport::TempDir tmp(false, dir);
    const fs::path top = tmp / "t";
    const fs::path srv = tmp / "srv";
    fs::create_directories(srv);
    if (!maketree(top) ||
        !(line ? writeline(srv / "LARGE.MCC", std::min<std::uint64_t>(linemb, 200) << 20)
               : writemcc(srv / "LARGE.MCC", ftpmb << 20))) {
      return 1;
    }
    fs::copy_file(top / demo::stationdirname / demo::mccname, srv / "DEMO.MCC");
    testsupport::FtpServer server(srv, "forecast", "bench");
    if (!server.running()) {
      std::printf("  %-7s not run: %s\n", what, server.why().c_str());
    } else if (!setftp(top, server.port(), "LARGE.MCC;DEMO.MCC")) {
      std::cerr << "stationmemory_bench: the configuration could not be set for FTP\n";
      ok = false;
    } else {
      const Run r = runtarv(top, line);
      report(what, filesize(top / demo::stationdirname / demo::mccname), r, &demorun);
      ok = ok && r.ok && r.maxrss - demorun.maxrss <= boundkib;
    }
  }
  std::printf("%s\n", ok ? "Within the bound." : "NOT within the bound, or a run failed.");
  return ok ? 0 : 1;
}
