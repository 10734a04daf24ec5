# Fuzz targets (libFuzzer, clang) for the readers of files that come from
# outside. The convention, in any folder of the tree:
#
#   <folder>/fuzz/CMakeLists.txt    one glf_fuzz() call per target. The top-level
#                                   CMakeLists adds every <dir>/fuzz and
#                                   <dir>/<sub>/fuzz folder by itself (glf_fuzz_dirs,
#                                   after all libraries): nothing else is edited.
#   <folder>/fuzz/<name>_fuzz.cpp   the entry point LLVMFuzzerTestOneInput.
#   <folder>/fuzz/corpus/<name>/    the committed seed files: small, written
#                                   deterministically through the testsupport
#                                   writers (a generator or a test writes them).
#   <folder>/fuzz/<name>_seeds.cpp  optional: defines fuzzseeds() (testsupport/
#                                   fuzzing.h), the seeds made with the testsupport
#                                   writers; the corpus folder must then hold
#                                   exactly them (test FuzzSeeds.<name>), and
#                                   "<build>/tests/<name>_fuzz_seeds --write <corpus>"
#                                   rewrites it.
#   <folder>/fuzz/<name>.dict       optional libFuzzer dictionary.
#
# Target names are unique in the whole tree (fixedformat, archive, otlkwgts...).
# An entry point must be quick (thousands of inputs a second): parse from
# memory where the reader allows, keep the files it must read in the scratch
# directory of testsupport/fuzzing.h (in memory, rewritten only when their
# bytes change), and give each input one reader call rather than many.
#
# glf_fuzz(<name> [MAX_LEN <bytes>] [SOURCES <extra source>...] LIBS <lib>...)
#   With -DGLF_FUZZ=ON: the executable <build>/fuzz/<name>_fuzz, listed in
#   <build>/fuzz/targets.tsv (name, executable, corpus, max_len, dictionary)
#   for scripts/fuzz, which builds and runs every listed target. MAX_LEN
#   (default 4096) is the largest input the fuzzer makes: fit it to a real file.
#   Every such executable carries the sanitizer settings of
#   basin/fuzz/options.cpp. In every other build: <build>/tests/<name>_fuzz_replay, the entry point
#   with a plain driver (basin/fuzz/replay.cpp), run as the CTest
#   FuzzReplay.<name> over the seed corpus, so that each target keeps
#   compiling and its seeds keep running cleanly (under the sanitizers too).

# glf_test(<name> [THREADS] [TIMEOUT <seconds>] <lib>...): one GoogleTest
# executable from every .cpp under tests/ of the calling folder.
# TIMEOUT <seconds> gives each of its tests a time limit of its own (the
# whole-chain runs of the demo take minutes under the sanitizers).
# THREADS marks an executable whose tests run threads (glf_thread_tests).
function(glf_test name)
  cmake_parse_arguments(PARSE_ARGV 1 T "THREADS" "TIMEOUT" "")
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${T_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The build's test environment (GLF_TEST_ENV) through the test launcher:
  # a test property holds one variable only once CTest discovers the tests.
  if(GLF_TEST_ENV)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${GLF_TEST_ENV}")
  endif()
  set(_props ENVIRONMENT "GLF_BIN=${CMAKE_BINARY_DIR}/bin")
  if(T_TIMEOUT)
    list(APPEND _props TIMEOUT ${T_TIMEOUT})
  endif()
  if(T_THREADS)
    glf_thread_tests(${name})
    list(APPEND _props LABELS threads)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
endfunction()

# glf_thread_tests(<executable>...): test executables whose tests run threads
# (worker threads, the outlook programs' threads, a listing shared between
# threads). Their tests carry the CTest label "threads", and the target
# thread_tests builds them with everything they start: the ThreadSanitizer
# build of scripts/test (-DGLF_TSAN=ON) builds that target alone and runs
# ctest -L threads. A test executable not made by glf_test calls this and
# gives its tests the label itself.
function(glf_thread_tests)
  if(NOT TARGET thread_tests)
    add_custom_target(thread_tests)
  endif()
  add_dependencies(thread_tests ${ARGN})
endfunction()

function(glf_fuzz name)
  cmake_parse_arguments(PARSE_ARGV 1 F "" "MAX_LEN" "SOURCES;LIBS")
  if(F_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "glf_fuzz(${name}): unknown arguments ${F_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 4096)
  endif()
  set(_src ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp ${F_SOURCES})
  set(_corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${_corpus})
    message(FATAL_ERROR "glf_fuzz(${name}): no seed corpus ${_corpus}")
  endif()
  set(_dict "")
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
    set(_dict ${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
  endif()
  if(GLF_FUZZ)
    add_executable(${name}_fuzz ${_src} ${CMAKE_SOURCE_DIR}/basin/fuzz/options.cpp)
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name}_fuzz PRIVATE ${F_LIBS})
    set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set_property(GLOBAL APPEND PROPERTY GLF_FUZZ_TARGETS
      "${name}\t${CMAKE_BINARY_DIR}/fuzz/${name}_fuzz\t${_corpus}\t${F_MAX_LEN}\t${_dict}")
  else()
    add_executable(${name}_fuzz_replay ${_src} ${CMAKE_SOURCE_DIR}/basin/fuzz/replay.cpp)
    target_link_libraries(${name}_fuzz_replay PRIVATE ${F_LIBS})
    set_target_properties(${name}_fuzz_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME FuzzReplay.${name} COMMAND ${name}_fuzz_replay ${_corpus})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}_seeds.cpp)
      add_executable(${name}_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/${name}_seeds.cpp
                     ${CMAKE_SOURCE_DIR}/basin/fuzz/seeds.cpp)
      target_link_libraries(${name}_fuzz_seeds PRIVATE ${F_LIBS} testsupport)
      set_target_properties(${name}_fuzz_seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      add_test(NAME FuzzSeeds.${name} COMMAND ${name}_fuzz_seeds ${_corpus})
    endif()
  endif()
endfunction()

# glf_fuzz_dirs(): adds every <dir>/fuzz and <dir>/<sub>/fuzz folder of the
# source tree; in a GLF_FUZZ build, then writes <build>/fuzz/targets.tsv.
function(glf_fuzz_dirs)
  file(GLOB _lists CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/*/fuzz/CMakeLists.txt ${CMAKE_SOURCE_DIR}/*/*/fuzz/CMakeLists.txt)
  list(SORT _lists)
  foreach(_l IN LISTS _lists)
    get_filename_component(_d ${_l} DIRECTORY)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_d})
    add_subdirectory(${_d} ${CMAKE_BINARY_DIR}/${_rel})
  endforeach()
  if(GLF_FUZZ)
    get_property(_targets GLOBAL PROPERTY GLF_FUZZ_TARGETS)
    list(SORT _targets)
    list(JOIN _targets "\n" _text)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.tsv "${_text}\n")
  endif()
endfunction()
