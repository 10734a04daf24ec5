/* Kelvad3: the package's historical statistics and probabilistic outlook
 * library, as the workbench's forecast thread calls it with the lake
 * directory as the current directory and FORECAST.CFG in its parent.
 *
 * Every argument is passed by address except the length of the text, passed
 * last by value. status is 0 on success, otherwise the step failed; messages
 * go as window text to the window named by handle. The library in this tree
 * is a stand-in (see outside/README.md); its sandor_ runs Sandor's outlook
 * driver. */
#ifndef KELVAD3_H
#define KELVAD3_H

#include <stdint.h>

#ifdef __cplusplus
#define KELVAD3_API extern "C" __attribute__((visibility("default")))
#define KELVAD3_NOEXCEPT noexcept
#else
#define KELVAD3_API __attribute__((visibility("default")))
#define KELVAD3_NOEXCEPT
#endif

/* tstepcode: 5 year, 4 month, 3 quarter-month, 2 week, 1 day; nvals the
 * number of such periods (5, 60, 240, 260, 1825 for five years). */
KELVAD3_API void phistdat_(int32_t* status, int32_t* handle, int32_t* tstepcode, int32_t* nvals, const char* lake,
                           int32_t lakelen) KELVAD3_NOEXCEPT;
/* options: the interval word (YEAR, MONTH, QTRMONTH, WEEK or DAY), "|", the
 * level word, "|", the CMS word, "|", the lake code ("MONTH|  |  |SUP"). */
KELVAD3_API void sandor_(int32_t* status, int32_t* handle, const char* options, int32_t optionslen) KELVAD3_NOEXCEPT;

#endif
