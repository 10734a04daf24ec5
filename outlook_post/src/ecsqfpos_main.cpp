// ecsqfpos_: the climatological quantiles of the evaporation model's six
// quantities over the plotted period, from EVPQUANT.<lake> to ESTOQUAN.INT.
#include "entry.h"
#include "storagequantiles.h"

namespace kelvad2 {

void do_ecsq(int32_t& status, int32_t handle, const char* lake, int32_t lakelen) {
  quantileoutlook(evaporationstep, status, handle, lake, lakelen);
}

}  // namespace kelvad2
