// The check of a lake's graphs: every data type of its monthly outlook
// table loads as the plot page loads it, with history and outlook values,
// and its graph files are there.
#include <filesystem>

#include "demo/demotree.h"
#include "tarv/common/viewtype.h"
#include "tarv/plots/plotdata.h"

namespace demo {

namespace fs = std::filesystem;

// Collects problems rather than stopping at the first one; an empty result means every data type
// passed.
std::vector<std::string> checkgraphs(const fs::path& lakedir, std::string_view code, int32_t histvalues) {
  std::vector<std::string> problems;
  tarv::TPlotData data;
  std::vector<std::string> labels;
  data.GetOtlkDataTypes(lakedir.string(), code, tarv::TDataInterval::monthly, true, labels);
  // Returns here before any slot is allocated, so there is nothing to free.
  if (labels.empty()) return {"no data type in the monthly outlook table"};
  int slot = 0;
  for (const std::string& label : labels) {
    const tarv::TDataType t = tarv::DataTypeStringLongToDataType(label);
    // Labels that name no known data type are skipped without using up a slot.
    if (t == tarv::TDataType::undefinedDT) continue;
    const std::string name = std::string(code) + "_" + tarv::DataTypeFileNameString5(t);
    // Each data type gets its own slot index. A load failure still advances the index, so the next
    // type never reuses a half-filled slot.
    data.AllocateSlot(slot);
    int32_t histstart = 0, otlkstart = 0, otlkend = 0, nhist = histvalues, notlk = 0;
    if (!data.FillPlotArrays(code, lakedir.string(), true, t, tarv::TDataInterval::monthly, slot, histstart,
                             otlkstart, otlkend, nhist, notlk)) {
      problems.push_back(label + ": does not load");
      ++slot;
      continue;
    }
    bool history = false, outlook = false;
    for (int32_t k = 0; k < data.HData[static_cast<std::size_t>(slot)].ArrSize(); ++k) {
      // A series counts as having history when any value is above -998.99; a series whose values
      // are all at or below that level is reported as empty.
      history = history || data.HData[static_cast<std::size_t>(slot)].Get(k) > -998.99f;
    }
    const auto& o = data.OData[static_cast<std::size_t>(slot)];
    for (int32_t r = 0; r < o.GetRows(); ++r) {
      for (int32_t c = 0; c < o.GetCols(); ++c) outlook = outlook || o.Get(r, c) > -998.99f;
    }
    if (!history) problems.push_back(label + ": no history");
    if (!outlook) problems.push_back(label + ": no outlook");
    // Both graph files must exist, named with the lake code, "_" and the type's file-name string,
    // for example `code + "_" + name + ".WMF"`.
    for (const char* ext : {".WMF", ".BMP"}) {
      if (!fs::exists(lakedir / (name + ext))) problems.push_back(label + ": no graph " + name + ext);
    }
    ++slot;
  }
  // Releases the slots allocated in the loop; it is reached only after the loop finishes.
  data.FreeSlots();
  return problems;
}

}  // namespace demo
