// The forecast run of one demo lake as the workbench makes it, with the
// chain harness of testsupport standing in for the workbench's forecast
// thread, and the outside chain (outside/forecastchain.h) for the outside
// libraries: it replays the lake's history, the evaporation model's output
// of a scenario year being ZSEVAP.<lake> over the scenario period and the
// runoff model's summary <lake>ALL.SUM over it, its storages eased from the
// state at the forecast start into the scenario year's. The history stays on
// disk as it was, so a lake can be run again.
#include <memory>
#include <stdexcept>

#include "demo/demotree.h"
#include "kelvad2.h"
#include "testsupport/kelvad2entries.h"
#include "wintext.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

// The status window of one lake's run.
struct Window {
  int32_t handle;
  std::vector<std::string>* texts;
  Window(int32_t h, std::vector<std::string>* t) : handle(h), texts(t) { wintext_register(handle, &receive, texts); }
  ~Window() { wintext_unregister(handle); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  static void receive(void* user, const char* text) { static_cast<std::vector<std::string>*>(user)->emplace_back(text); }
};

}  // namespace

std::unique_ptr<testsupport::Chain> makechain(const fs::path& top, std::string_view code, int32_t handle) {
  return std::make_unique<testsupport::Chain>(fs::absolute(top) / code, testsupport::kelvad2entries(), handle);
}

LakeRun runlake(const fs::path& top, std::string_view code) {
  LakeRun r;
  const LakeInfo* lake = findlake(code);
  Window window(1000 + (lake ? lake->number : 0), &r.texts);
  auto chain = makechain(top, code, window.handle);
  r.years = static_cast<int32_t>(chain->spec().years.size());
  r.ok = chain->run();
  r.stopped = chain->stopped();
  return r;
}

std::vector<std::string> forecastlakes(const fs::path& top) {
  std::vector<std::string> codes;
  for (const auto& l : lakes()) {
    if (l.forecast && fs::exists(top / l.code / "SIMULATE")) codes.emplace_back(l.code);
  }
  return codes;
}

}  // namespace demo
