# The installation as a forecaster uses it (the CTest test
# Install.TheInstalledWorkbenchRunsADemoTreeUnattended):
#   cmake -DBUILD=<build tree> -DDEMOGEN=<demogen> -P cmake/installcheck.cmake
# installs the build into a new prefix under the temporary folder, checks
# that every program and library is there and that the workbench looks for
# its libraries beside itself and not in the build tree, writes a small demo
# tree, runs the installed workbench on it unattended (tarv AUTOSTN AUTOFCST
# AUTOPLOT ALL Tarv.CFG) and the installed brevik in its lake, and checks
# the exit codes and their files. The prefix is removed at the end.
cmake_minimum_required(VERSION 3.25)

set(tmp "$ENV{TMPDIR}")
if(NOT tmp)
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
set(top "${tmp}/glf-install-${tag}")
set(prefix "${top}/P")
set(tree "${top}/tree")
# The shared libraries installed in <prefix>/lib, where the workbench loads them from.
set(libraries kelvad1 kelvad2 kelvad3 drosk wintext)

function(fail what)
  foreach(f console.txt brevik.txt tree/logfile.txt)
    if(EXISTS "${top}/${f}")
      file(READ "${top}/${f}" text)
      message("---- ${f}\n${text}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${top}")
  message(FATAL_ERROR "${what}")
endfunction()

file(MAKE_DIRECTORY "${top}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  fail("cmake --install ${BUILD} --prefix ${prefix} ended with ${rc}")
endif()

foreach(program tarv sandor brevik gormet ketlin mossel stovel taldrin vesko)
  if(NOT EXISTS "${prefix}/bin/${program}")
    fail("${program} is not installed in ${prefix}/bin")
  endif()
endforeach()
foreach(library IN LISTS libraries)
  if(NOT EXISTS "${prefix}/lib/lib${library}.so")
    fail("lib${library}.so is not installed in ${prefix}/lib")
  endif()
endforeach()
# The run path of the installed workbench names its own folder's ../lib,
# never the build tree's.
file(STRINGS "${prefix}/bin/tarv" runpath REGEX "ORIGIN")
if(NOT runpath MATCHES "\\$ORIGIN/\\.\\./lib")
  fail("the installed tarv has no run path $ORIGIN/../lib")
endif()
file(STRINGS "${prefix}/bin/tarv" paths REGEX "/lib")
foreach(p IN LISTS paths)
  string(FIND "${p}" "${BUILD}/lib" at)
  if(at GREATER_EQUAL 0)
    fail("the installed tarv still names the build tree's libraries: ${p}")
  endif()
endforeach()

execute_process(COMMAND "${DEMOGEN}" --lakes SUP --years 3 --months 12 "${tree}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_FILE "${top}/console.txt")
if(NOT rc EQUAL 0)
  fail("demogen ended with ${rc}")
endif()

# Headless, nobody to answer a dialog; the settings and credentials where a
# user keeps them, under the test's own configuration folder; the automatic
# mode's steps without its pauses.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{TARV_NONINTERACTIVE} 1)
set(ENV{XDG_CONFIG_HOME} "${top}/config")
unset(ENV{TARV_SETTINGS_FILE})
unset(ENV{TARV_CREDENTIALS_FILE})
set(ENV{TARV_AUTORUN_INTERVAL_MS} 10)
# The dynamic loader names every library it looks for and loads
# (LD_DEBUG=libs,files), those the workbench opens itself too.
set(ENV{LD_DEBUG} libs,files)
set(ENV{LD_DEBUG_OUTPUT} "${top}/loaded")
execute_process(COMMAND "${prefix}/bin/tarv" AUTOSTN AUTOFCST AUTOPLOT ALL "${tree}/Tarv.CFG"
                WORKING_DIRECTORY "${top}" RESULT_VARIABLE rc
                OUTPUT_FILE "${top}/console.txt" ERROR_FILE "${top}/console.txt")
unset(ENV{LD_DEBUG})
unset(ENV{LD_DEBUG_OUTPUT})
if(NOT rc EQUAL 0)
  fail("the installed tarv ended with ${rc}")
endif()
file(GLOB loadedfiles "${top}/loaded.*")
set(loaded "")
foreach(f IN LISTS loadedfiles)
  file(READ "${f}" text)
  string(APPEND loaded "${text}")
endforeach()
# Opened by the workbench by its path, or found by the run path
# (<prefix>/bin/../lib).
string(REGEX REPLACE "([][+.*?()^$|\\])" "\\\\\\1" prefixpattern "${prefix}")
foreach(library IN LISTS libraries)
  if(NOT loaded MATCHES "(file=|calling init: )${prefixpattern}/(bin/\\.\\./)?lib/lib${library}\\.so[ \n]")
    fail("the installed tarv did not load lib${library}.so from ${prefix}/lib")
  endif()
endforeach()
string(FIND "${loaded}" "${BUILD}/lib/" at)
if(at GREATER_EQUAL 0)
  fail("the installed tarv looked for a library in the build tree ${BUILD}/lib")
endif()
if(NOT EXISTS "${tree}/logfile.txt")
  fail("no logfile.txt beside the configuration")
endif()
file(READ "${tree}/logfile.txt" log)
foreach(line "Finished adding new station data to provisional databases." "Forecast programs finished.")
  string(FIND "${log}" "${line}" at)
  if(at LESS 0)
    fail("\"${line}\" missing from logfile.txt")
  endif()
endforeach()
foreach(f OTLKMNTH.PRN OTLKDALY.PRN)
  if(NOT EXISTS "${tree}/SUP/${f}")
    fail("the forecast run left no SUP/${f}")
  endif()
endforeach()
file(GLOB graphs "${tree}/SUP/SUP_*.WMF" "${tree}/SUP/SUP_*.BMP")
if(NOT graphs)
  fail("the automatic plots left no graph in SUP")
endif()

execute_process(COMMAND "${prefix}/bin/brevik" QUIET WORKING_DIRECTORY "${tree}/SUP" RESULT_VARIABLE rc
                OUTPUT_FILE "${top}/brevik.txt" ERROR_FILE "${top}/brevik.txt")
if(NOT rc EQUAL 0 OR EXISTS "${tree}/SUP/ERROR.INT" OR NOT EXISTS "${tree}/SUP/CDF_OND.PRN")
  fail("the installed brevik failed in SUP (${rc})")
endif()

file(REMOVE_RECURSE "${top}")
message(STATUS "installed into ${prefix}: tarv ran the demo tree unattended, brevik its lake")
