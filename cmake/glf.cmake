# glf_test(<name> <lib>...): one GoogleTest executable from every tests/*.cpp of the calling folder.
function(glf_test name)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GLF_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()

# glf_fuzz(<name> <source> <lib>...): a libFuzzer target, built only with GLF_FUZZ under clang.
function(glf_fuzz name src)
  if(NOT GLF_FUZZ)
    return()
  endif()
  add_executable(${name} ${src})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# glf_fuzz_replay(<name> <source> <corpus dir> <lib>...): in a build without
# GLF_FUZZ, the target's entry point linked with a plain driver and run as a
# test over the seed files of the corpus folder.
function(glf_fuzz_replay name src corpus)
  if(GLF_FUZZ)
    return()
  endif()
  add_executable(${name}_replay ${src} ${CMAKE_SOURCE_DIR}/core/fuzz/replay.cpp)
  target_link_libraries(${name}_replay PRIVATE ${ARGN})
  set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME FuzzReplay.${name} COMMAND ${name}_replay ${corpus})
endfunction()
