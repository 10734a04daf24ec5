// Feeds arbitrary bytes as the workbench's command line, and as the
// configuration files it names, to the start of the main window: the
// switches, the lake word and the last argument naming an existing file,
// read as the configuration.
//
// Input: byte 1 says whether the settings store names Tarv.CFG (bit 0);
// the rest is Tarv.CFG, other.cfg and the arguments (separated by NUL
// bytes), cut at the separator of testsupport/fuzzing.h. The arguments are
// taken relative to the scratch directory; an input with an absolute
// argument or one that climbs out of it ("..") is passed over, so that no
// file outside the scratch directory is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quietdialogs.h"
#include "tarv/common/myglobal.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/settings.h"
#include "tarv/shell/startup.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static auto& s = testsupport::fuzz::Scratch::get();
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data + 1, size - 1), 3);
  std::vector<std::string> args;
  for (std::string_view rest = parts[2]; !rest.empty();) {
    const std::size_t end = rest.find('\0');
    const std::string_view a = rest.substr(0, end);
    if (a.starts_with('/') || a.find("..") != std::string_view::npos) return 0;
    args.emplace_back(a);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  s.put("Tarv.CFG", parts[0]);
  s.put("other.cfg", parts[1]);
  // The store naming Tarv.CFG, as the workbench writes it.
  static const std::string ini = testsupport::fuzz::written(
      [](const auto& p) { tarv::SettingsStore(p).setconfigfile(s.dir() + "Tarv.CFG"); });
  if (data[0] & 1) {
    s.put("Tarv.ini", ini);
  } else {
    s.drop("Tarv.ini");
  }

  tarv::TCfgFileEnv env;
  env.StatusMessage = [](const std::string&) {};
  env.ErrorDialog = [](const std::string&) {};
  env.CredentialsFile = s / "Tarv.credentials";
  tarv::TCfgFile cfg(env);
  tarv::TMyGlobal g;
  tarvfuzz::QuietDialogs dialogs;
  const tarv::SettingsStore store(s / "Tarv.ini");
  tarv::StartUp(g, cfg, store, dialogs, args, s.path());
  return 0;
}
