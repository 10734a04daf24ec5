// Seeds of the tarvcfg target: the files as the workbench writes them (the
// defaults, and a configuration with FTP entries and their passwords).
#include <string>
#include <vector>

#include "tarv/config/cfgfile.h"
#include "tarv/config/credentials.h"
#include "tarv/common/mytypes.h"
#include "tarv/config/settings.h"
#include "testsupport/fuzzing.h"

// Builds the tarvcfg target's two seeds by having the workbench's own writers make each file. The
// configuration is read from its defaults and written once, then written again with FTP entries 1
// and 2 set: one password holds '=' and a backslash, the other is empty. seed.credentials, the
// environment's credentials file, is then dropped, and a separate store saves two passwords, one
// spanning a newline. Each seed joins the configuration, credentials and settings in the target's
// part order, and "defaults" leaves credentials empty.
std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  auto& s = testsupport::fuzz::Scratch::get();
  tarv::TCfgFileEnv env;
  env.StatusMessage = [](const std::string&) {};
  env.ErrorDialog = [](const std::string&) {};
  env.CredentialsFile = s / "seed.credentials";
  tarv::TCfgFile cfg(env);
  tarv::TMyCfgInfo info;
  cfg.ReadDefaults(info);
  const std::string defaults = testsupport::fuzz::written([&](const auto& p) { cfg.WriteCfgFile(p, info); });
  info.Ftp.FTPInfoArr[1] = {"MCC", "ftp.example.org", "anonymous", "pa=ss\\word", "a.txt;b.txt", tarv::CfgPath("/tmp/x/in.mcc"), 0};
  info.Ftp.FTPInfoArr[2] = {"Second", "10.0.0.1", "u", "", "c.txt", tarv::CfgPath("/tmp/x/c.mcc"), 0};
  const std::string withftp = testsupport::fuzz::written([&](const auto& p) { cfg.WriteCfgFile(p, info); });
  s.drop("seed.credentials");
  const std::string credentials = testsupport::fuzz::written([](const auto& p) {
    tarv::TCredentialStore store(p);
    store.SetPassword("MCC", "pa=ss\\word\nline");
    store.SetPassword("Second", "x");
    store.Save();
  });
  const std::string ini = testsupport::fuzz::written([](const auto& p) {
    tarv::SettingsStore(p).setconfigfile("/home/user/Tarv.CFG");
  });
  using testsupport::fuzz::join;
  return {{"defaults", join({defaults, "", ini})}, {"ftp", join({withftp, credentials, ini})}};
}
