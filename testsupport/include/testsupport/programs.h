// Runs a program of the build tree (build/bin) without a shell.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Runs bindir()/program with the arguments in directory dir, its standard
// output and error going to the file console (created or emptied), every
// signal at its default. Returns the exit code, or -1 when the program
// could not be started or did not exit normally.
int runprogram(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& dir, const std::filesystem::path& console);

// The same for a program named by its path (a tool of the system that a test
// uses to check an output).
int runexecutable(const std::filesystem::path& program, const std::vector<std::string>& args,
                  const std::filesystem::path& dir, const std::filesystem::path& console);

// Starts program as runexecutable does and returns at once: the process id,
// or -1 when it could not be started. waitprogram(pid) gives its exit code
// as runexecutable does.
int startexecutable(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dir, const std::filesystem::path& console);
int waitprogram(int pid);

// The id of a process that has ended: a child that exits at once, waited
// for. No process runs under it until the system hands the id out again.
long endedprocess();

}  // namespace testsupport
