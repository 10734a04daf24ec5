// csqfposr_: the climatological quantiles of the runoff model's five storages
// over the plotted period, from STOQUANT.<lake> to STOQUANT.INT.
#include "entry.h"
#include "storagequantiles.h"

namespace kelvad2 {

void do_csqf(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  quantileoutlook(storagestep, status, handle, lake, lakelen);
}

}  // namespace kelvad2
