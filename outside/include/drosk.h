/* Drosk: the package's station-data library, as the workbench's
 * provisional-data thread calls it, with the lake directory as the current
 * directory and the station files listed in PROVSTNS.LIS there.
 *
 * Every argument is passed by address except the length of the text, passed
 * last by value. Unlike the forecast-chain libraries, the status comes
 * before the window handle, and evprun (0 the evaporation model's E*.STN
 * files and EPRVSNAL.<lake>, 1 the runoff model's M*.STN files and
 * PROVSNAL.<lake>) comes first. status is 0 on success, otherwise the step
 * failed; messages go as window text to the window named by handle. The
 * library in this tree is a stand-in (see the README). */
#ifndef DROSK_H
#define DROSK_H

#include <stdint.h>

#ifdef __cplusplus
#define DROSK_API extern "C" __attribute__((visibility("default")))
#define DROSK_NOEXCEPT noexcept
#else
#define DROSK_API __attribute__((visibility("default")))
#define DROSK_NOEXCEPT
#endif

/* Checks the listed station files; fcount (added to, not cleared) counts
 * those with fatal errors. trunctobase is 1. */
DROSK_API void errchk_(int32_t* evprun, int32_t* trunctobase, int32_t* fcount, int32_t* status,
                       int32_t* handle) DROSK_NOEXCEPT;
/* Adds the listed station files to the model's provisional data. */
DROSK_API void prvsnal_(int32_t* evprun, int32_t* status, int32_t* handle) DROSK_NOEXCEPT;
/* The model's next provisional step over its provisional data. */
DROSK_API void disavmet_(int32_t* evprun, int32_t* status, int32_t* handle) DROSK_NOEXCEPT;
/* Lumps the provisional subbasin meteorology; basis is "LAND" (length 4). */
DROSK_API void lump_prv_(int32_t* status, int32_t* handle, const char* basis, int32_t basislen) DROSK_NOEXCEPT;

#endif
