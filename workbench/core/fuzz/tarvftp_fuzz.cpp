// Feeds arbitrary bytes to the station-file thread's FTP download: the
// entry's file list, and the files a server hands over, which the download
// joins line by line into the save-as file. The client is a stand-in that
// writes the input's files where the real one would write what it fetched,
// and fails where the input says, as the real one can.
//
// Input: byte 1 names the fetch that fails (its low 3 bits, counted from 0;
// 7: none) and how (the rest, one of FtpResult's failures); byte 2 the bytes
// the download may take (0: the FTP layer's cap, otherwise 64 times its
// value); the rest is the file list and the files of the first four fetches
// (a later fetch gets them again, in turn), cut at the separator of
// testsupport/fuzzing.h.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/config/credentials.h"
#include "tarv/station/ftpclient.h"
#include "tarv/station/ftpdownload.h"
#include "testsupport/fuzzing.h"

namespace {

class InputClient final : public tarv::FtpClient {
 public:
  InputClient(std::vector<std::string_view> files, int failing, tarv::FtpResult failure)
      : files_(std::move(files)), failing_(failing), failure_(failure) {}

  bool SetLogin(const std::string&, const std::string&, const std::string&) override { return true; }
  bool SetAscii() override { return true; }
  tarv::FtpResult Get(const std::string&, const std::filesystem::path& Local, const tarv::StopRequested&,
                      const tarv::FtpLimits& Left) override {
    const int k = fetches_++;
    if (k == failing_) return failure_;
    const std::string_view bytes = files_[static_cast<std::size_t>(k) % files_.size()];
    if (bytes.size() > Left.Bytes) return tarv::FtpResult::TooLarge;
    // The working file lies beside the save-as file, in dl/.
    testsupport::fuzz::Scratch::get().put("dl/" + Local.filename().string(), bytes);
    return tarv::FtpResult::Ok;
  }
  std::string LastError() const override { return "the stand-in failed"; }

 private:
  std::vector<std::string_view> files_;
  int failing_;
  tarv::FtpResult failure_;
  int fetches_ = 0;
};

constexpr tarv::FtpResult failures[] = {tarv::FtpResult::ConnectFailed, tarv::FtpResult::LoginFailed,
                                        tarv::FtpResult::FetchFailed, tarv::FtpResult::TooLarge,
                                        tarv::FtpResult::TooLong, tarv::FtpResult::Stopped};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static auto& s = [] () -> testsupport::fuzz::Scratch& {
    auto& scratch = testsupport::fuzz::Scratch::get();
    std::filesystem::create_directories(scratch / "dl");
    return scratch;
  }();
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data + 2, size - 2), 5);
  const int failing = data[0] & 7;
  InputClient client({parts.begin() + 1, parts.end()}, failing == 7 ? -1 : failing,
                     failures[(data[0] >> 3) % std::size(failures)]);
  tarv::FtpLimits limits = tarv::DefaultFtpLimits();
  if (data[1] != 0) limits.Bytes = 64u * data[1];

  tarv::TMakeStnInfo info;
  info.FtpInfo = {"MCC", "ftp.example.org", "anonymous", "", std::string(parts[0]), tarv::CfgPath(s.dir() + "dl/IN.MCC"), 0};
  const tarv::TCredentialStore store(s / "none.credentials");
  tarv::GetFileViaFTP(info, client, store, [](const std::string&) {}, [] { return false; }, limits);
  return 0;
}
