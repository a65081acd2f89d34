# cmake -DCMD=<program> -DARGS=<a;b> -DEXPECTED=<text> -P expect_output.cmake
# Runs a program and checks both its exit code (0) and its exact standard output.
execute_process(COMMAND ${CMD} ${ARGS} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit code ${rc}")
endif()
if(NOT out STREQUAL "${EXPECTED}\n")
    message(FATAL_ERROR "unexpected output: [${out}]")
endif()
