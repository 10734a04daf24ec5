// Record 2 of the basin header files (the program descriptor that orders the
// steps of a chain) and their date records, read and written on a unit that
// the step has opened on the file with record length headerreclen.
//
//   BSNNM  record 2 "(2I3, A4, 1X, A1)": subbasin count, descriptor,
//          precipitation option; rewritten as the count and option read, the
//          new descriptor, one blank and the line feed.
//   EBSNNM record 2 "(3X, I3, 5X, A1)": the descriptor alone; rewritten as
//          three blanks, the new descriptor, five blanks and the line feed.
//   records 3 to 10 "(2I3, I5)": day, month, year.
#pragma once

#include <cstdint>
#include <string>

namespace kelvad2 {

enum class Chain {
  runoff,       // BSNNM
  evaporation,  // EBSNNM
};

struct Descriptor {
  int32_t numsubbasins = 0;  // BSNNM only
  int32_t value = 0;         // the program descriptor
  std::string precipoption;  // BSNNM only: the four characters as read
};

// Reads record 2. False when the record is missing or its fields do not
// read in the chain's format.
bool readdescriptor(int32_t unit, Chain chain, Descriptor& d);

// Writes record 2 in the chain's form with descriptor value (for BSNNM the
// count and option of d, as read before). False when the write fails.
bool writedescriptor(int32_t unit, Chain chain, const Descriptor& d, int32_t value);

// Reads date record k (3 to 10) as day, month and year. False when the
// record is missing or does not read as "(2I3, I5)".
bool readheaderdate(int32_t unit, int64_t k, int32_t& day, int32_t& month, int32_t& year);

}  // namespace kelvad2
