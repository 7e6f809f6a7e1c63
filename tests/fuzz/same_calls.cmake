# Replays one corpus input with its call list written out and compares the
# list with the one recorded in the fuzzing build.
#   cmake -DPROGRAM=fuzz_x -DINPUT=corpus/x/in -DEXPECTED=calls/x/in.calls -DACTUAL=out.calls -P same_calls.cmake
set(ENV{ZYNTRA_FUZZ_CALLS} ${ACTUAL})
execute_process(COMMAND ${PROGRAM} ${INPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${INPUT} ended with ${status}")
endif()
file(READ ${EXPECTED} expected)
file(READ ${ACTUAL} actual)
if(NOT expected STREQUAL actual)
  message(FATAL_ERROR "${INPUT} decodes to other calls than recorded in ${EXPECTED}:\n"
                      "recorded:\n${expected}\nhere:\n${actual}")
endif()
