// Feeds arbitrary bytes to the workbench's readers of its own files, which
// a user may edit: the configuration Tarv.CFG, the FTP credentials file and
// the settings file Tarv.ini.
//
// Input: Tarv.CFG, the credentials file and Tarv.ini, cut at the separator
// of testsupport/fuzzing.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tarv/config/cfgfile.h"
#include "tarv/config/credentials.h"
#include "tarv/common/mytypes.h"
#include "tarv/config/settings.h"
#include "testsupport/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto& s = testsupport::fuzz::Scratch::get();
  const auto parts = testsupport::fuzz::split(testsupport::fuzz::text(data, size), 3);
  s.put("Tarv.CFG", parts[0]);
  s.put("Tarv.credentials", parts[1]);
  s.put("Tarv.ini", parts[2]);

  tarv::TCfgFileEnv env;
  env.StatusMessage = [](const std::string&) {};
  env.ErrorDialog = [](const std::string&) {};
  env.CredentialsFile = s / "Tarv.credentials";
  tarv::TCfgFile cfg(env);
  tarv::TMyCfgInfo info;
  cfg.ReadCfgFile(s / "Tarv.CFG", info);

  tarv::TCredentialStore store(s / "Tarv.credentials");
  if (store.Load()) {
    store.Password("MCC");
    store.Password(info.Ftp.FTPInfoNow.CfgName);
  }
  tarv::SettingsStore settings(s / "Tarv.ini");
  settings.configfile();
  return 0;
}
