# cmake -DGENERATOR=<script> -DEXPECTED=<file> -DPYTHON=<interpreter> -P samegenerated.cmake
# Runs a generator script and fails unless what it prints equals the
# committed file byte for byte.
execute_process(COMMAND ${PYTHON} ${GENERATOR}
                OUTPUT_VARIABLE generated
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${status})")
endif()
file(READ ${EXPECTED} committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${EXPECTED} differs from what ${GENERATOR} generates now")
endif()
message(STATUS "${EXPECTED} is what ${GENERATOR} generates")
