// Kelvad2's readers of outside files through the steps that read them
// (see kelvad2fuzz.h): byte 0 chooses the step and the file of its lake
// directory, the rest of the input is the file.
#include <cstddef>
#include <cstdint>

#include "kelvad2fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  kelvad2fuzz::run(kelvad2fuzz::quantilechoices, data, size);
  return 0;
}
