// Steps of the chain that this build does not carry yet: each runs the common
// start and end and fails with a message naming the step.
#include "entry.h"

namespace kelvad2 {

namespace {
void pending(int32_t& status, int32_t handle, const char* lake, int32_t lakelen, const char* step,
             const char* traceback) {
  if (commonstart(handle, lake, lakelen)) {
    errorprocess::report(std::string(step) + ": This step is not available in this build of Kelvad2.");
  }
  commonend(status, traceback);
}
}  // namespace

void do_elmp2(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  pending(status, handle, lake, lakelen, "ELMPOUT2", "DO_ELMP2...");
}
void do_lmp2(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  pending(status, handle, lake, lakelen, "LUMPOUT2", "DO_LMP2...");
}

}  // namespace kelvad2
