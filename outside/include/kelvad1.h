/* Kelvad1: the package's forecast chain library (forecast set-up, the
 * evaporation model, the runoff model Ovek and its lumping), as the
 * workbench's forecast thread calls it, one lake at a time, with the lake
 * directory as the current directory and FORECAST.CFG in its parent.
 *
 * Every argument is passed by address except the length of the lake code,
 * passed last by value. status is 0 on success, otherwise the step failed
 * (newfrcst_ gives 2 when no new simulations are needed); messages go as
 * window text to the window named by handle. The library in this tree is a
 * stand-in: see outside/README.md. */
#ifndef KELVAD1_H
#define KELVAD1_H

#include <stdint.h>

#ifdef __cplusplus
#define KELVAD1_API extern "C" __attribute__((visibility("default")))
#define KELVAD1_NOEXCEPT noexcept
#else
#define KELVAD1_API __attribute__((visibility("default")))
#define KELVAD1_NOEXCEPT
#endif

/* pf: -9 the whole data period, 1 the provisional period, 2 a scenario year.
 * Arrays are the caller's: ibcd and aupper..asnow with bc elements; tmx, tmn,
 * prc (16-bit) and orun..osnw with ds elements. */
KELVAD1_API void newfrcst_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD1_NOEXCEPT;
KELVAD1_API void frcst_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD1_NOEXCEPT;
KELVAD1_API void cpffuopm_(int32_t* evprun, int32_t* status, int32_t* handle, const char* lake,
                           int32_t lakelen) KELVAD1_NOEXCEPT;
KELVAD1_API void xevapout_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD1_NOEXCEPT;
KELVAD1_API void tarv_to_ovek_(int32_t* status, int32_t* handle, int32_t* pf, int32_t* subnum, const char* lake,
                               int32_t lakelen) KELVAD1_NOEXCEPT;
KELVAD1_API void extractsubflw_(int32_t* status, int32_t* handle, const char* lake,
                                int32_t lakelen) KELVAD1_NOEXCEPT;
KELVAD1_API void lumpstor_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD1_NOEXCEPT;
KELVAD1_API void tarv_arrsizes_(int32_t* status, int32_t* handle, int32_t* pf, int32_t* subnum, int32_t* bc,
                                int32_t* ds, const char* lake, int32_t lakelen) KELVAD1_NOEXCEPT;
KELVAD1_API void tarv_readdata_(int32_t* status, int32_t* handle, int32_t* pf, int32_t* subnum, int32_t* bc,
                                int32_t* ds, int32_t* ibcd, float* aupper, float* alower, float* aground,
                                float* asurf, float* asnow, int16_t* tmx, int16_t* tmn, int16_t* prc,
                                const char* lake, int32_t lakelen) KELVAD1_NOEXCEPT;
KELVAD1_API void ovek_guts_(int32_t* status, int32_t* handle, float* kcons, int32_t* bc, int32_t* ds, int32_t* ibcd,
                            float* aupper, float* alower, float* aground, float* asurf, float* asnow, int16_t* tmx,
                            int16_t* tmn, int16_t* prc, float* orun, float* ousz, float* olsz, float* ogzm,
                            float* oss, float* osnw, float* lt1, float* lt2, float* lt3, float* lt4, float* lt5,
                            float* lt6) KELVAD1_NOEXCEPT;
KELVAD1_API void writeovekarraystotarv_(int32_t* status, int32_t* handle, int32_t* pf, int32_t* subnum, int32_t* ds,
                                        float* orun, float* ousz, float* olsz, float* ogzm, float* oss, float* osnw,
                                        const char* lake, int32_t lakelen) KELVAD1_NOEXCEPT;

#endif
