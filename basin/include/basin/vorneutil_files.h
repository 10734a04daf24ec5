// Unit bookkeeping, cancel tests, file operations and the small numeric
// helpers of module vorneutil.
//
// Every open file is named by a unit number. The connection of units to open
// files is kept here (unitisinuse asks it); the list of recorded units serves
// only to close everything at the end of a run (closeallfiles).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "basin/fileio.h"

namespace basin::paths {
class KeptListings;
}

namespace vorneutil {

inline constexpr int32_t firstfreeunit = 201;
inline constexpr int32_t lastfreeunit = 399;
inline constexpr int32_t maxopenfiles = 60;

struct Units {
  std::array<int32_t, maxopenfiles> openedfileunits{};  // slots 1..60 at [0..59]
  int32_t openedfiles = 0;
  std::map<int32_t, std::unique_ptr<basin::File>> connected;  // the file layer
  Units();
  void reset();  // closes every connected unit and forgets everything
};

extern Units units;

// Bookkeeping.
int32_t getfreeunitnumber();
bool unitisinuse(int32_t unit);
bool unitisavailable(int32_t unit);
bool fileisopen(int32_t unit);
void filewasopened(int32_t unit);
void filewasclosed(int32_t unit);
void closeallfiles();
void clearfilesopen();

// The file layer: connecting a unit to a file. The path is resolved with
// basin::paths::resolve, through kept when it is given. False when the unit
// is already connected or the file cannot be opened (nothing is reported:
// the caller has its message).
bool openunit(int32_t unit, std::string_view path, basin::OpenMode mode, std::size_t reclen = 0,
              basin::paths::KeptListings* kept = nullptr);
// The open file of a unit, or nullptr.
basin::File* unitfile(int32_t unit);
// Disconnects and closes; false when the close failed (the unit is free).
bool closeunit(int32_t unit);
// Disconnects, closes and deletes the file.
bool closeunitdelete(int32_t unit);

// The usual opening: getfreeunitnumber, openunit, filewasopened. Returns the
// unit, or -1. After -1, errorlevel set means the bookkeeping failed and has
// reported; errorlevel clear means the file could not be opened.
int32_t openfile(std::string_view path, basin::OpenMode mode, std::size_t reclen = 0,
                 basin::paths::KeptListings* kept = nullptr);
// closeunit and filewasclosed.
void closefile(int32_t unit);

// Cancel tests: CANCEL.INT in the current directory.
bool userwantstocancel();
bool userrequestedtermination();

// File operations on system paths ("\" accepted, names trimmed).
void deletefile(std::string_view name);
void copyfile(std::string_view source, std::string_view destination);
void renamefile(std::string_view oldname, std::string_view newname, bool& ok);
void rename_system(std::string_view oldname, std::string_view newname, bool& ok);
std::string filenamenopath(std::string_view fullname);

// Numbers.
void round(float& x, int32_t n);
bool requal(float a, float b);
bool ismissing(float x);

}  // namespace vorneutil
