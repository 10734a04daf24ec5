#include "tarv/station/ftpdownload.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "basin/fileio.h"
#include "basin/paths.h"
#include "basin/status.h"
#include "ftp/ftp.h"

namespace tarv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t RestLimit = 9999;

std::string progress(int percent) {
  return basin::status::compose(basin::status::Kind::progress, std::to_string(percent));
}

// Appends every line of the file (LF or CRLF, the last one also without a
// line end) to out, each ending in CRLF, and adds the file's size to bytes;
// false when the file cannot be read or out not written. The file goes
// through in pieces: no line of it is held whole, however long.
bool appendlines(const fs::path& p, basin::File& out, std::uint64_t& bytes) {
  basin::File in;
  if (!in.open(p, basin::OpenMode::read)) return false;
  const std::int64_t size = in.size();
  if (size < 0) return false;
  bytes += static_cast<std::uint64_t>(size);
  in.setreclen(1);
  constexpr std::int64_t piece = 1 << 16;
  std::vector<char> buf(piece);
  std::string text;
  text.reserve(piece + piece / 2);
  bool cr = false;    // a carriage return held back: it may end its line
  bool open = false;  // a line begun and not yet ended
  for (std::int64_t at = 1;; at += piece) {
    const std::int64_t got = in.readsome(at, piece, buf.data());
    text.clear();
    for (std::int64_t k = 0; k < got; ++k) {
      const char c = buf[static_cast<std::size_t>(k)];
      if (c == '\n') {
        text += "\r\n";
        cr = false;
        open = false;
        continue;
      }
      if (cr) text += '\r';
      cr = c == '\r';
      if (!cr) text += c;
      open = true;
    }
    if (got < piece) {
      // The file's last line, without a line end (a carriage return there
      // ends it as well).
      if (open) text += "\r\n";
      return out.write(text) && at - 1 + got >= size;
    }
    if (!out.write(text)) return false;
  }
}

}  // namespace

std::vector<std::string> CnvFileList(std::string_view InString) {
  std::vector<std::string> list;
  std::string_view rest = InString;
  while (!rest.empty()) {
    const auto semi = rest.find(';');
    if (semi == std::string_view::npos) {
      list.emplace_back(rest);
      break;
    }
    list.emplace_back(rest.substr(0, semi));
    rest = rest.substr(semi + 1, RestLimit);
  }
  return list;
}

bool GetFileViaFTP(const TMakeStnInfo& Info, FtpClient& Client, const TCredentialStore& Store,
                   const StatusSender& Send, const StopRequested& Stop, const FtpLimits& Limits) {
  using clock = std::chrono::steady_clock;
  const auto stopped = [&] { return Stop && Stop(); };
  const TMyFtpInfo& Ftp = Info.FtpInfo;

  // A list that names no file would make an empty save-as file out of the
  // last one: refused before anything is touched.
  std::vector<std::string> FList;
  for (auto& name : CnvFileList(Ftp.FileList)) {
    if (!name.empty()) FList.push_back(std::move(name));
  }
  if (FList.empty()) {
    Send("The FTP configuration " + Ftp.CfgName + " names no file to download.");
    return false;
  }

  Send(basin::status::compose(basin::status::Kind::statusbar, "Opening FTP connection"));
  Send("Opening FTP connection");
  if (stopped()) return false;

  const auto stored = Store.Password(Ftp.CfgName);
  if (!Client.SetLogin(Ftp.HostName, Ftp.UserName, stored ? *stored : Ftp.Password)) {
    Send("Invalid information for FTP connection");
    return false;
  }
  if (stopped()) return false;
  if (!Client.SetAscii()) {
    Send("Error occurred while attempting to set file type to ASCII.");
    return false;
  }
  if (stopped()) return false;

  Send(basin::status::compose(basin::status::Kind::statusbar, "Retrieving files via FTP"));
  Send("Retrieving files via FTP");
  Send(basin::status::compose(basin::status::Kind::progress, "000"));

  // The files are joined into a new file beside the save-as file, which
  // replaces it once every file has arrived; a new file left by a download
  // whose process was killed goes first.
  const fs::path& SaveAs = Ftp.SaveAs.Path();
  if (SaveAs.empty()) {
    Send("Error occurred while opening file for ftp transfer.");
    return false;
  }
  const fs::path Tmp = SaveAs.parent_path() / FtpTmpName;
  std::error_code ec;
  fs::remove(Tmp, ec);
  basin::paths::Replacement joined(SaveAs);
  if (!joined.isopen()) {
    Send("Error occurred while opening file for ftp transfer.");
    return false;
  }

  const clock::time_point deadline = clock::now() + Limits.Time;
  std::uint64_t received = 0;
  const auto N = static_cast<int>(FList.size());
  for (int i = 1; i <= N; ++i) {
    Send(progress((i - 1) * 100 / N));
    if (stopped()) return false;
    const auto timeleft = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    const FtpResult r = timeleft.count() <= 0
                            ? FtpResult::TooLong
                            : Client.Get(FList[i - 1], Tmp, Stop, {Limits.Bytes - received, timeleft});
    const bool appended = r == FtpResult::Ok && appendlines(Tmp, joined.file(), received) &&
                          joined.file().write(std::string_view("\r\n"));
    fs::remove(Tmp, ec);
    switch (r) {
      case FtpResult::Ok: break;
      case FtpResult::Stopped: return false;
      case FtpResult::ConnectFailed:
        Send("Unable to connect to the FTP server " + Ftp.HostName + ".");
        Send(Client.LastError());
        return false;
      case FtpResult::LoginFailed:
        Send("The FTP server " + Ftp.HostName + " refused the login of user " + Ftp.UserName + ".");
        Send(Client.LastError());
        return false;
      case FtpResult::TooLarge:
        Send("The download was stopped at " + FList[i - 1] + ": the files to download hold more than " +
             ftp::bytestext(Limits.Bytes) + ".");
        return false;
      case FtpResult::TooLong:
        Send("The download was stopped at " + FList[i - 1] + ": it took longer than " +
             ftp::timetext(Limits.Time) + ".");
        return false;
      case FtpResult::FetchFailed:
        Send("Error occurred while attempting to retrieve data.");
        Send(Client.LastError());
        return false;
    }
    if (!appended) {
      Send("Error occurred while attempting to retrieve data.");
      return false;
    }
  }

  Send(progress(100));
  if (stopped()) return false;
  if (!joined.commit()) {
    Send("Error occurred while opening file for ftp transfer.");
    return false;
  }
  Send(basin::status::compose(basin::status::Kind::statusbar, " "));
  Send("Finished retrieving data via FTP.");
  Send(basin::status::compose(basin::status::Kind::progress, "000"));
  return true;
}

FtpDownload FtpDownloadSource(fs::path CredentialsFile, FtpLimits Limits) {
  return [CredentialsFile = std::move(CredentialsFile), Limits](const TMakeStnInfo& Info, const StatusSender& Send,
                                                                const StopRequested& Stop) {
    // Without the password file no login is tried: the password it holds
    // for the entry is not known, and the entry's own may be empty or stale.
    TCredentialStore Store(CredentialsFile);
    if (!Store.Load()) {
      for (const std::string& line : CredentialsLoadFailure(Store)) Send(line);
      Send(std::string(FtpNotStarted));
      return false;
    }
    std::unique_ptr<FtpClient> own;
    FtpClient* Client = Info.FtpComponent;
    if (!Client) {
      own = NewFtpClient();
      Client = own.get();
    }
    return GetFileViaFTP(Info, *Client, Store, Send, Stop, Limits);
  };
}

}  // namespace tarv
