/* The window text of a window handle: the status channel from the computing
 * libraries to the workbench. One copy per process (libwintext.so). A text set
 * on a handle is handed to the receiver registered for it; wintext_set returns
 * after the receiver has handled the text. */
#ifndef WINTEXT_H
#define WINTEXT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*wintext_receiver)(void* user, const char* text);

/* Registers (or replaces) the receiver of a handle. */
__attribute__((visibility("default"))) void wintext_register(int32_t handle, wintext_receiver fn,
                                                             void* user);
/* Removes the receiver; returns once no other thread is still inside it. */
__attribute__((visibility("default"))) void wintext_unregister(int32_t handle);
/* 1 when a receiver took the text, 0 otherwise (no receiver, or a null text). */
__attribute__((visibility("default"))) int32_t wintext_set(int32_t handle, const char* text);

#ifdef __cplusplus
}
#endif

#endif
