// The sanitizer settings of every libFuzzer target (see cmake/glf.cmake),
// chosen for speed over many small inputs; ASAN_OPTIONS still overrides
// them. A quarantine of the default 256 MB makes every allocation land on
// memory not touched for a long time (a page fault, then its release to the
// system again), which cost the targets half their time; 16 MB still holds
// the blocks of many inputs. Filling new blocks with a pattern finds nothing
// that AddressSanitizer reports, and took a memset of 4 KB per allocation.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:max_malloc_fill_size=0";
}
