// The history files as the outlook programs read them for the days of the
// forecast start's year before the forecast start (readhistory: the lake's
// meteorology, the runoff summary, the evaporation model's output, the land
// subbasins' air temperatures, then the daily series of every variable),
// on a lake whose set-up is sound. Byte 0 chooses the file that takes the
// input, byte 1 level mode (bit 3), CMS mode (bit 4) and Brevik's profile
// (bit 5); the rest is the file. The annual interval starts the output on
// 1 January, so that the history has days.
//
// Each input runs only the readers of its file: the others would read the
// sound files again, and their series, read once, are put back instead
// (readhistorydata in that order: meteorology, runoff, evaporation, land
// air temperature, the dates of the history, the lake levels).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "basin/errorprocess.h"
#include "outlook/sandr_subs.h"
#include "outlookfuzz.h"

namespace {

namespace ss = sandr_subs;

// The series the readers make of the sound files.
struct Sound {
  std::vector<float> tpc, run, evp, landair;
};

const Sound& sound() {
  static const Sound r = [] {
    outlookfuzz::begin(ss::sandorprofile());
    outlookfuzz::restore(ss::annual, false, false);
    ss::readhistorydata();
    const auto& s = ss::state;
    Sound out{s.hdlytpc, s.hdlyrun, s.hdlyevp, s.hdlyldair};
    outlookfuzz::end();
    return out;
  }();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto& files = outlookfuzz::historyfiles;
  const Sound& r = sound();
  static std::size_t last = 0;  // the file the last input took
  const std::size_t which = data[0] % files.size();
  const uint8_t opts = data[1];
  if (last != which) outlookfuzz::put(files[last], outlookfuzz::original(files[last]));
  last = which;
  outlookfuzz::put(files[which], std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

  outlookfuzz::begin((opts & 0x20) != 0 ? ss::brevikprofile() : ss::sandorprofile());
  outlookfuzz::restore(ss::annual, (opts & 0x08) != 0, (opts & 0x10) != 0);
  auto& s = ss::state;
  const int32_t end = s.FcStrt - 1;
  const std::string_view name = files[which];
  const bool met = name.ends_with(".PRV"), run = name.ends_with(".SUM"), evp = name.starts_with("ZSEVAP");
  const auto step = [](bool read, auto&& reader, std::vector<float>& series, const std::vector<float>& kept) {
    if (read) {
      reader();
    } else {
      series = kept;
    }
    return !errorprocess::failed();
  };
  if (step(met, [&] { ss::histtpc(s.OutStart, end, s.hdlytpc, s.basis); }, s.hdlytpc, r.tpc) &&
      step(run, [&] { ss::histrun(s.OutStart, end, s.hdlyrun); }, s.hdlyrun, r.run) &&
      step(evp, [&] { ss::histevp(s.OutStart, end, s.hdlyevp); }, s.hdlyevp, r.evp) &&
      step(met, [&] { ss::histlandair(s.OutStart, end, s.hdlyldair); }, s.hdlyldair, r.landair)) {
    // restore() set the history's dates as readhistorydata does.
    ss::histlft();
    if (!errorprocess::failed()) ss::maphistory();
  }
  outlookfuzz::end();
  return 0;
}
