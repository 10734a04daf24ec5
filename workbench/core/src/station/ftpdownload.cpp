#include "tarv/station/ftpdownload.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "basin/paths.h"
#include "basin/status.h"

namespace tarv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t RestLimit = 9999;

// The whole file; false when it cannot be read.
bool readwhole(const fs::path& p, std::string& bytes) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Appends every line of text (LF or CRLF, the last one also without a line
// end) to out, each ending in CRLF.
void appendlines(std::string_view text, std::string& out) {
  while (!text.empty()) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append(line);
    out.append("\r\n");
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
}

std::string progress(int percent) {
  return std::string(basin::status::progress) + std::to_string(percent);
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
                   const StatusSender& Send, const StopRequested& Stop) {
  const auto stopped = [&] { return Stop && Stop(); };
  const TMyFtpInfo& Ftp = Info.FtpInfo;

  Send(std::string(basin::status::statusbar) + "Opening FTP connection");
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

  Send(std::string(basin::status::statusbar) + "Retrieving files via FTP");
  Send("Retrieving files via FTP");
  Send(std::string(basin::status::progress) + "000");

  const fs::path SaveAs = basin::paths::posix(Ftp.SaveAs);
  const fs::path Tmp = SaveAs.parent_path() / FtpTmpName;
  std::error_code ec;
  fs::remove(Tmp, ec);

  std::vector<std::string> FList;
  for (auto& name : CnvFileList(Ftp.FileList)) {
    if (!name.empty()) FList.push_back(std::move(name));
  }

  std::string joined;
  const auto N = static_cast<int>(FList.size());
  for (int i = 1; i <= N; ++i) {
    Send(progress((i - 1) * 100 / N));
    if (stopped()) return false;
    const FtpResult r = Client.Get(FList[i - 1], Tmp, Stop);
    std::string bytes;
    const bool read = r == FtpResult::Ok && readwhole(Tmp, bytes);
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
      case FtpResult::FetchFailed:
        Send("Error occurred while attempting to retrieve data.");
        Send(Client.LastError());
        return false;
    }
    if (!read) {
      Send("Error occurred while attempting to retrieve data.");
      return false;
    }
    appendlines(bytes, joined);
    joined.append("\r\n");
  }

  Send(progress(100));
  if (stopped()) return false;
  if (SaveAs.empty() || !basin::paths::replacefile(SaveAs, joined)) {
    Send("Error occurred while opening file for ftp transfer.");
    return false;
  }
  Send(std::string(basin::status::statusbar) + " ");
  Send("Finished retrieving data via FTP.");
  Send(std::string(basin::status::progress) + "000");
  return true;
}

FtpDownload FtpDownloadSource(fs::path CredentialsFile) {
  return [CredentialsFile = std::move(CredentialsFile)](const TMakeStnInfo& Info, const StatusSender& Send,
                                                        const StopRequested& Stop) {
    TCredentialStore Store(CredentialsFile);
    if (!Store.Load()) Send("Error reading the FTP password file " + Store.FileName().string());
    std::unique_ptr<FtpClient> own;
    FtpClient* Client = Info.FtpComponent;
    if (!Client) {
      own = NewFtpClient();
      Client = own.get();
    }
    return GetFileViaFTP(Info, *Client, Store, Send, Stop);
  };
}

}  // namespace tarv
