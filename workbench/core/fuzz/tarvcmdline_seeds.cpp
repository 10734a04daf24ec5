// Seeds of the tarvcmdline target: command lines of each automatic step
// and lake word, naming the default configuration as the workbench writes
// it, another file, or none.
#include <string>
#include <vector>

#include "tarv/common/mytypes.h"
#include "tarv/config/cfgfile.h"
#include "testsupport/fuzzing.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using testsupport::fuzz::join;
  tarv::TCfgFileEnv env;
  env.StatusMessage = [](const std::string&) {};
  env.ErrorDialog = [](const std::string&) {};
  env.CredentialsFile = testsupport::fuzz::Scratch::get() / "seed.credentials";
  tarv::TCfgFile cfg(env);
  tarv::TMyCfgInfo info;
  cfg.ReadDefaults(info);
  const std::string defaults = testsupport::fuzz::written([&](const auto& p) { cfg.WriteCfgFile(p, info); });
  const auto args = [](std::vector<std::string> words) {
    std::string a;
    for (const auto& w : words) a += (a.empty() ? "" : std::string(1, '\0')) + w;
    return a;
  };
  return {
      {"autostn", "\x01" + join({defaults, "", args({"Tarv.CFG", "AUTOSTN", "pauseerror"})})},
      {"autofcst_other", std::string(1, '\0') + join({defaults, defaults, args({"AutoFcst", "other.cfg", "ONT"})})},
      {"autoplot_lake", "\x01" + join({defaults, "", args({"AUTOPLOT", "stc", "./Tarv.CFG"})})},
      {"autoplot_none", std::string(1, '\0') + join({"", "", args({"autoplot", "missing.cfg"})})},
      {"no_file", "\x01" + join({defaults, "", args({"nothing"})})},
      {"store_only", "\x01" + join({defaults, "", ""})},
  };
}
