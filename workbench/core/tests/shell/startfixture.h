// What the shell's tests of the start and the close share: a configuration
// file object, a configuration file with a given description, and a start
// over a settings store in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tarv/config/cfgfile.h"
#include "tarv/config/settings.h"
#include "tarv/shell/startup.h"
#include "testsupport/scripteddialogs.h"
#include "testsupport/tempdir.h"

namespace shelltest {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using tarv::TMyActiveWindow;

inline tarv::TCfgFile cfgfile(const testsupport::TempDir& tmp, Lines* errors = nullptr) {
  tarv::TCfgFileEnv env;
  env.ScreenWidth = 1280;
  env.ScreenHeight = 1024;
  env.CredentialsFile = tmp / "Tarv.credentials";
  env.ErrorDialog = [errors](const std::string& t) {
    if (errors) errors->push_back(t);
  };
  return tarv::TCfgFile(env);
}

// A configuration file whose description is name.
inline void writecfg(tarv::TCfgFile& f, const fs::path& file, const std::string& name) {
  tarv::TMyCfgInfo c;
  c.Dirs.CfgName = name;
  c.Window.MainWinWidth = 600;
  c.Window.MainWinHeight = 600;
  c.Window.MainActiveWindow = TMyActiveWindow::AWSimFile;
  ASSERT_TRUE(f.WriteCfgFile(file, c));
}

struct StartFixture {
  testsupport::TempDir tmp;
  tarv::SettingsStore store{tmp / "home" / "Vorne" / "Tarv.ini"};
  Lines errors;  // the configuration file's error dialogs
  tarv::TCfgFile f = cfgfile(tmp, &errors);
  tarv::TMyGlobal g;
  ScriptedDialogs dialogs;
  tarv::TStartup start(const Lines& args) { return tarv::StartUp(g, f, store, dialogs, args, tmp.path()); }
};

}  // namespace shelltest
