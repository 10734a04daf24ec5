// The stand-in of Kelvad1: each exported routine over the outside chain of
// the lake directory (outside/forecastchain.h).
#include <algorithm>
#include <filesystem>

#include "kelvad1.h"
#include "outside/forecastchain.h"
#include "outside/standin.h"

namespace {

namespace fs = std::filesystem;
using outside::Result;
using outside::standin::Call;

using outside::standin::lakeframe;
using outside::standin::valueof;

}  // namespace

extern "C" {

// The empty Result gives status 0 unless STANDIN.CFG asks for a failure or ../FORECAST.CFG has no
// entry for the lake; the status 2 the interface allows is never produced.
void newfrcst_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  // New simulations are always needed: the stand-in keeps no record of
  // earlier runs.
  lakeframe("newfrcst_", status, handle, lake, lakelen, [](const fs::path&) { return Result{}; });
}

void frcst_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  // Set-up is left whole to outside::setupforecast; a failed Result's message goes to the caller's
  // window and its status becomes *status.
  lakeframe("frcst_", status, handle, lake, lakelen, [](const fs::path& dir) { return outside::setupforecast(dir); });
}

void cpffuopm_(int32_t* evprun, int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  // evprun is read before the frame so the lambda holds its value, not the caller's pointer; a
  // null evprun reads as 0.
  const int32_t mode = valueof(evprun);
  lakeframe("cpffuopm_", status, handle, lake, lakelen, [mode](const fs::path& dir) {
    // Only mode 0, the evaporation model, has work here. Any other mode succeeds without touching
    // the lake directory, though the lake code must still be found in ../FORECAST.CFG.
    if (mode != 0) return Result{};
    return outside::cpffuopm(dir);
  });
}

void xevapout_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  lakeframe("xevapout_", status, handle, lake, lakelen, [](const fs::path& dir) { return outside::xevapout(dir); });
}

void tarv_to_ovek_(int32_t* status, int32_t* handle, int32_t* pf, int32_t* subnum, const char* lake,
                   int32_t lakelen) noexcept {
  const int32_t mode = valueof(pf), sub = valueof(subnum);
  // pf and subnum go on by value, together with the step's upper-case name.
  lakeframe("tarv_to_ovek_", status, handle, lake, lakelen,
      [=](const fs::path& dir) { return outside::ovekparameters(dir, mode, sub, "TARV_TO_OVEK"); });
}

void extractsubflw_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  lakeframe("extractsubflw_", status, handle, lake, lakelen,
      [](const fs::path& dir) { return outside::extractsubflows(dir); });
}

void lumpstor_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) noexcept {
  lakeframe("lumpstor_", status, handle, lake, lakelen, [](const fs::path& dir) { return outside::lumpstor(dir); });
}

void tarv_arrsizes_(int32_t* status, int32_t* handle, int32_t* pf, int32_t* subnum, int32_t* bc, int32_t* ds,
                    const char* lake, int32_t lakelen) noexcept {
  // subnum takes no part in the sizes: only pf chooses the period.
  const int32_t mode = valueof(pf);
  (void)subnum;
  lakeframe("tarv_arrsizes_", status, handle, lake, lakelen, [=](const fs::path& dir) {
    int32_t first = 0, last = 0;
    Result r = outside::ovekperiod(dir, mode, first, last, "TARV_ARRSIZES");
    if (r.ok()) {
      if (bc) *bc = outside::ovekboundary;
      // Sizes are written only on success, each only where its address is not null. ds counts the
      // period's days inclusively, so first 100 and last 129 give 30.
      if (ds) *ds = last - first + 1;
    }
    return r;
  });
}

void tarv_readdata_(int32_t* status, int32_t* handle, int32_t* pf, int32_t* subnum, int32_t* bc, int32_t* ds,
                    int32_t* ibcd, float* aupper, float* alower, float* aground, float* asurf, float* asnow,
                    int16_t* tmx, int16_t* tmn, int16_t* prc, const char* lake, int32_t lakelen) noexcept {
  const int32_t mode = valueof(pf), sub = valueof(subnum), nbc = valueof(bc), nds = valueof(ds);
  // The caller's counts must equal ovekboundary and the number of days in the run's input, as
  // tarv_arrsizes_ reports them.
  lakeframe("tarv_readdata_", status, handle, lake, lakelen, [&](const fs::path& dir) {
    outside::OvekInput in;
    Result r = outside::ovekinput(dir, mode, sub, in, "TARV_READDATA");
    if (!r.ok()) return r;
    // Every check runs before any copy, so a mismatch leaves all the caller's arrays untouched;
    // with nds 0 the three 16-bit series may be null.
    if (nbc != outside::ovekboundary || nds != static_cast<int32_t>(in.tmx.size()) || !ibcd || !aupper ||
        !alower || !aground || !asurf || !asnow || (nds > 0 && (!tmx || !tmn || !prc))) {
      return Result{1, "TARV_READDATA: Array sizes do not match the run."};
    }
    std::copy(in.ibcd.begin(), in.ibcd.end(), ibcd);
    float* stores[5] = {aupper, alower, aground, asurf, asnow};
    for (std::size_t k = 0; k < 5; ++k) std::copy(in.stores[k].begin(), in.stores[k].end(), stores[k]);
    std::copy(in.tmx.begin(), in.tmx.end(), tmx);
    std::copy(in.tmn.begin(), in.tmn.end(), tmn);
    std::copy(in.prc.begin(), in.prc.end(), prc);
    return Result{};
  });
}

void ovek_guts_(int32_t* status, int32_t* handle, float* kcons, int32_t* bc, int32_t* ds, int32_t* ibcd,
                float* aupper, float* alower, float* aground, float* asurf, float* asnow, int16_t* tmx, int16_t* tmn,
                int16_t* prc, float* orun, float* ousz, float* olsz, float* ogzm, float* oss, float* osnw, float* lt1,
                float* lt2, float* lt3, float* lt4, float* lt5, float* lt6) noexcept {
  (void)kcons;
  (void)ibcd;
  // Only frame is used here: no lake directory is read and no FORECAST.CFG entry is needed. The
  // routine works only on the caller's arrays, and kcons and ibcd are not read.
  outside::standin::frame("ovek_guts_", status, handle, [&](Call& call) -> int32_t {
    const int32_t nbc = valueof(bc), nds = valueof(ds);
    float* stores[5] = {aupper, alower, aground, asurf, asnow};
    float* outputs[6] = {orun, ousz, olsz, ogzm, oss, osnw};
    // At least one boundary element, a non-negative day count and all five stores are required.
    // The series and the six output arrays are checked only when there is a day to hold.
    bool sound = nbc >= 1 && nds >= 0 && std::all_of(stores, stores + 5, [](float* p) { return p; });
    if (nds > 0) {
      sound = sound && tmx && tmn && prc && std::all_of(outputs, outputs + 6, [](float* p) { return p; });
    }
    if (!sound) {
      call.message("OVEK_GUTS: Array sizes do not match the run.");
      return 1;
    }
    outside::OvekInput in;
    // Each store gives its first nbc values and each 16-bit series its first nds.
    for (std::size_t k = 0; k < 5; ++k) in.stores[k].assign(stores[k], stores[k] + nbc);
    in.tmx.assign(tmx, tmx + nds);
    in.tmn.assign(tmn, tmn + nds);
    in.prc.assign(prc, prc + nds);
    outside::OvekOutput out;
    outside::ovekguts(in, out);
    for (std::size_t k = 0; k < 6; ++k) std::copy(out.series[k].begin(), out.series[k].end(), outputs[k]);
    // Totals of the run: runoff, and the last day's stores.
    float* totals[6] = {lt1, lt2, lt3, lt4, lt5, lt6};
    // A null total is skipped. lt1 sums the runoff, so 1.5, 2 and 0.5 give 4. lt2 to lt6 take the
    // last day of ousz to osnw and stay 0 when nds is 0.
    for (std::size_t k = 0; k < 6; ++k) {
      if (!totals[k]) continue;
      float v = 0.0f;
      if (k == 0) {
        for (float x : out.series[0]) v += x;
      } else if (nds > 0) {
        v = out.series[k].back();
      }
      *totals[k] = v;
    }
    return 0;
  });
}

void writeovekarraystotarv_(int32_t* status, int32_t* handle, int32_t* pf, int32_t* subnum, int32_t* ds, float* orun,
                            float* ousz, float* olsz, float* ogzm, float* oss, float* osnw, const char* lake,
                            int32_t lakelen) noexcept {
  // The period from ovekperiod for this pf fixes the length ds must have.
  const int32_t mode = valueof(pf), sub = valueof(subnum), nds = valueof(ds);
  lakeframe("writeovekarraystotarv_", status, handle, lake, lakelen, [&](const fs::path& dir) {
    float* outputs[6] = {orun, ousz, olsz, ogzm, oss, osnw};
    int32_t first = 0, last = 0;
    Result r = outside::ovekperiod(dir, mode, first, last, "WRITEOVEKARRAYSTOTARV");
    if (!r.ok()) return r;
    // With nds 0 the output arrays may be null; otherwise all six are needed. Nothing reaches
    // ovekresults before this check passes.
    if (nds != last - first + 1 || (nds > 0 && !std::all_of(outputs, outputs + 6, [](float* p) { return p; }))) {
      return Result{1, "WRITEOVEKARRAYSTOTARV: Array sizes do not match the run."};
    }
    outside::OvekOutput out;
    for (std::size_t k = 0; k < 6; ++k) out.series[k].assign(outputs[k], outputs[k] + nds);
    return outside::ovekresults(dir, mode, sub, out, "WRITEOVEKARRAYSTOTARV");
  });
}

}  // extern "C"
