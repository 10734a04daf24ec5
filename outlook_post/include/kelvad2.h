/* Kelvad2: the outlook post-processing library that the workbench's forecast
 * thread calls, one lake at a time, with the lake directory as the current
 * directory. Every argument is passed by address except the length of the
 * lake code, passed last by value. status is 0 on success and 1 on failure;
 * messages go as window text to the window named by handle. */
#ifndef KELVAD2_H
#define KELVAD2_H

#include <stdint.h>

#ifdef __cplusplus
#define KELVAD2_API extern "C" __attribute__((visibility("default")))
#define KELVAD2_NOEXCEPT noexcept
#else
#define KELVAD2_API __attribute__((visibility("default")))
#define KELVAD2_NOEXCEPT
#endif

KELVAD2_API void datename_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD2_NOEXCEPT;
KELVAD2_API void cpffsrom_(int32_t* mode, int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD2_NOEXCEPT;
KELVAD2_API void elmpout1_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD2_NOEXCEPT;
KELVAD2_API void ecsqfpos_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD2_NOEXCEPT;
KELVAD2_API void elmpout2_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD2_NOEXCEPT;
KELVAD2_API void lumpout1_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD2_NOEXCEPT;
KELVAD2_API void csqfposr_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD2_NOEXCEPT;
KELVAD2_API void lumpout2_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD2_NOEXCEPT;
KELVAD2_API void cmofposr_(int32_t* status, int32_t* handle, const char* lake, int32_t lakelen) KELVAD2_NOEXCEPT;

/* The window-text sink: sets the text (trailing blanks removed, at most 254
 * characters) as the window text of *handle; returns after it was handled. */
KELVAD2_API int32_t mymsg_api_(int32_t* handle, const char* text, int32_t textlen) KELVAD2_NOEXCEPT;

#endif
