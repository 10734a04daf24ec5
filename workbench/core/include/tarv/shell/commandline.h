// The command line as the start reads it: the configuration file it names
// and the switches of the automatic mode.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarv {

// The command line (the program's name not counted).
struct TCommandLine {
  // The absolute path of the last argument that names an existing file
  // (relative names against Cwd, never normalised: the file the shell
  // finds), of any kind but a folder (a FIFO, a device: its reading
  // refuses it and says why); where none does, the last that names a
  // folder (refused so too); empty when none names anything.
  std::string ConfigCandidate;
  // The switches AUTOSTN, AUTOFCST, AUTOPLOT, PAUSEERROR and the lake word
  // (SUP, MIC, HUR, GEO, STC, ERI, ONT or ALL, the last one given; "zzz"
  // when none), each compared whole without regard to case. An argument
  // may be a switch and name a file at once.
  bool AutoStn = false;
  bool AutoFcst = false;
  bool AutoPlot = false;
  bool PauseOnError = false;
  std::string LakeToAutoPlot = "zzz";

  bool AutoRun() const { return AutoStn || AutoFcst || AutoPlot; }
};

TCommandLine ParseCommandLine(const std::vector<std::string>& Args, const std::filesystem::path& Cwd);

// A name of the command line or of the settings store made absolute against
// Cwd (the current directory when Cwd is empty), without asking the file
// system anything else and without normalising it: the path means what the
// system makes of it ("LNK/.." is the folder above LNK's target).
std::filesystem::path AbsoluteFrom(const std::filesystem::path& P, const std::filesystem::path& Cwd);

}  // namespace tarv
