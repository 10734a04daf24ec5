// The module states of the core: errorprocess's error state and sink,
// vorneutil's unit list, fcstutil's directories and build, readdata's
// switches and buffers. A program starts with all of them as reset() leaves
// them; tests, benchmarks and fuzz targets put them back between cases with
// this one call, so that the list of states lives beside the states.
#pragma once

namespace basin {

void resetmodulestates();

}  // namespace basin
