// Runs a program of the build tree (build/bin) without a shell, as a shell
// starts it: every signal at its default and none blocked, whatever the test
// ignores or blocks (DiskFull ignores SIGXFSZ), so that a program which
// relies on a signal's default (or sets it itself) is tested as it runs.
// This is the one way tests and benchmarks start programs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// What a test changes in how a program starts.
struct Start {
  // The name the program sees itself by, its argument zero; empty: the path
  // it is started by. Sandor and Brevik see their command line as one text
  // of 80 characters that includes it: a test that looks at that text names
  // them short ("sandor").
  std::string argzero = {};
  // The program's environment is the test's, changed in order by these:
  // "NAME=value" sets a variable, "NAME" removes it, "PREFIX*" removes every
  // variable whose name begins with PREFIX.
  std::vector<std::string> environment = {};
};

// Runs bindir()/program with the arguments in directory dir, its standard
// output and error going to the file console (created or emptied; it may be
// /dev/null). Returns the exit code, or -1 when the program could not be
// started or did not exit normally.
int runprogram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& dir, const std::filesystem::path& console,
               const Start& start = {});

// The same for a program named by its path (a tool of the system that a test
// uses to check an output, a script).
int runexecutable(const std::filesystem::path& program, const std::vector<std::string>& args,
                  const std::filesystem::path& dir, const std::filesystem::path& console,
                  const Start& start = {});

// Starts program as runexecutable does and returns at once: the process id,
// or -1 when it could not be started. waitprogram(pid) gives its exit code
// as runexecutable does, and with maxrss the program's peak resident memory
// in KiB (as the kernel counts it: never less than the caller's own at the
// start, whose memory the program began in).
int startexecutable(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dir, const std::filesystem::path& console,
                    const Start& start = {});
int waitprogram(int pid, long* maxrss = nullptr);

// The id of a process that has ended: a child that exits at once, waited
// for. No process runs under it until the system hands the id out again.
long endedprocess();

}  // namespace testsupport
