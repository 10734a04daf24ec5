/*
 * Reads the scenario years from YEARFILE.INT, turning each line that reads as an "(I4)" integer
 * back into its four-character tag.
 */
#include "yearlist.h"

#include "basin/fileio.h"
#include "basin/fixedformat.h"
#include "basin/vorneutil.h"
#include "entry.h"

namespace kelvad2 {

bool readyearlist(std::string_view stepname, int32_t unit, std::vector<std::string>& tags) {
  static const basin::ff::Format i4("(I4)");
  // Cleared before the open, so a failed open leaves an empty list rather than the years of an
  // earlier call.
  tags.clear();
  std::string path;
  if (!Step(stepname).openon(unit, "YEARFILE.INT", basin::OpenMode::read, 0, path)) return false;
  basin::File& f = *vorneutil::unitfile(unit);
  std::string line;
  int32_t year = 0;
  while (f.readline(line) == basin::ReadStatus::ok && i4.read(line, &year)) tags.push_back(i4.write(year));
  vorneutil::closefile(unit);
  return true;
}

}  // namespace kelvad2
