/*
 * Packs the files that match each name pattern in the working directory into a zip archive named
 * after the given day. On the first failure it writes one console line and returns 1.
 */
#include "mossel/mossel.h"

#include <filesystem>
#include <vector>

#include "archive/archive.h"
#include "basin/fixedformat.h"
#include "basin/fileio.h"
#include "basin/paths.h"

namespace mossel {

std::string archivename(const std::tm& today) {
  static const basin::ff::Format datefmt("(I4.4, I2.2, I2.2)");
  // tm_year counts from 1900 and tm_mon from 0, so 5 July 2010, held as (110, 6, 5), gives
  // ArchivedFlow-20100705.zip.
  return "ArchivedFlow-" + datefmt.write(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday) +
         ".zip";
}

int run(const std::tm& today, std::ostream& out) {
  archive::Archive zip;
  if (!zip.open(basin::paths::resolve(archivename(today)), archive::Mode::openorcreate)) {
    out << " Mossel: " << zip.message() << "\n";
    return 1;
  }
  for (std::string_view pattern : patterns) {
    for (const std::string& name : basin::paths::listfiles(".", pattern)) {
      if (!zip.add(name)) {
        out << " Mossel: " << zip.message() << "\n";
        return 1;
      }
    }
  }
  if (!zip.close()) {
    out << " Mossel: " << zip.message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace mossel
