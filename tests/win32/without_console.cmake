# The program with standard input from a file, not a console: refused before anything is
# drawn, with exit code 1 and the reason.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} INPUT_FILE ${INPUT} RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit ${status}, not 1; standard error: ${err}")
endif()
if(NOT err MATCHES "^dudazavu: standard input and output must be a console\r?\n$")
  message(FATAL_ERROR "standard error: '${err}'")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "standard output: '${out}'")
endif()
