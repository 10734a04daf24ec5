/*
 * Resets the errorprocess, vorneutil units, fcstutil and readdata module states to their defaults
 * in one call.
 */
#include "basin/modulestate.h"

#include "basin/errorprocess.h"
#include "basin/fcstutil.h"
#include "basin/readdata.h"
#include "basin/vorneutil.h"

namespace basin {

void resetmodulestates() {
  errorprocess::state.reset();
  vorneutil::units.reset();
  fcstutil::state.reset();
  readdata::state.reset();
}

}  // namespace basin
