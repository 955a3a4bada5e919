# cmake -DPROGRAM=... -DFILE=... -DFORMAT=text|json -DSTATUS=N -DGOLDEN=... -P run_golden.cmake
# Runs the checker and fails unless its standard output equals GOLDEN byte for byte and its exit
# status is STATUS.
execute_process(COMMAND ${PROGRAM} --format ${FORMAT} ${FILE}
    OUTPUT_VARIABLE output RESULT_VARIABLE status)
file(READ ${GOLDEN} expected)
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}")
endif()
if(NOT output STREQUAL expected)
  file(WRITE ${GOLDEN}.actual "${output}")
  message(FATAL_ERROR "output differs from ${GOLDEN}; it is in ${GOLDEN}.actual:\n${output}")
endif()
