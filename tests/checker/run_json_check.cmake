# cmake -DPROGRAM=... -DFILE=... -DPYTHON=... -P run_json_check.cmake
# The checker's JSON for FILE must be one valid JSON document.
execute_process(COMMAND ${PROGRAM} --format json ${FILE} OUTPUT_FILE json.out RESULT_VARIABLE status)
if(NOT status MATCHES "^[01]$")
  message(FATAL_ERROR "exit status ${status}")
endif()
execute_process(COMMAND ${PYTHON} -c
    "import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8')); assert d['bindings'][0]['lines']"
    json.out RESULT_VARIABLE valid)
if(NOT valid EQUAL 0)
  message(FATAL_ERROR "not valid JSON")
endif()
