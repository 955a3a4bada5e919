# cmake -DPROGRAM=... -DFILE=... -DFORMAT=text|json -DSTATUS=N -DGOLDEN=... -DACTUAL=...
#       [-DARGS=a;b] -P run_golden.cmake
# Runs the checker (with ARGS before FILE) and fails unless its standard output equals GOLDEN byte
# for byte and its exit status is STATUS. A differing output is left in ACTUAL.
execute_process(COMMAND ${PROGRAM} --format ${FORMAT} ${ARGS} ${FILE}
    OUTPUT_VARIABLE output RESULT_VARIABLE status)
file(READ ${GOLDEN} expected)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
if(NOT output STREQUAL expected)
  file(WRITE ${ACTUAL} "${output}")
  message(FATAL_ERROR "output differs from ${GOLDEN}; it is in ${ACTUAL}:\n${output}")
endif()
