# Run after a test binary is linked (cmake -P): lists its GoogleTest suites and writes OUT_FILE, a
# CTest script with one test per suite ("Suite", run as --gtest_filter=Suite.*). The cases of a
# suite share one process, and with it what a process starts once (a browser, the media
# libraries), so the suites of a binary cost a fraction of one process per case.
#
# Inputs: TEST_EXECUTABLE, OUT_FILE, WORKING_DIR, LABELS (|-separated), CASE_TIMEOUT (seconds per
# case), MAX_TIMEOUT (seconds a suite may take at most).
string(REPLACE "|" ";" LABELS "${LABELS}")
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIR}"
                OUTPUT_VARIABLE listing
                RESULT_VARIABLE status
                TIMEOUT 60)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}")
endif()

# A suite line is "Suite." (maybe followed by "  # TypeParam = ..."); a case line is indented.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
  elseif(line MATCHES "^  [A-Za-z_]" AND DEFINED suite)
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
  endif()
endforeach()

set(script "# Written by ListTestSuites.cmake from ${TEST_EXECUTABLE} --gtest_list_tests.\n")
foreach(suite IN LISTS suites)
  if(cases_${suite} EQUAL 0)
    continue()  # a time limit of 0 would be none
  endif()
  math(EXPR timeout "${CASE_TIMEOUT} * ${cases_${suite}}")
  if(timeout GREATER MAX_TIMEOUT)
    set(timeout ${MAX_TIMEOUT})
  endif()
  string(APPEND script
    "add_test([=[${suite}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKING_DIR}]=]"
    " TIMEOUT ${timeout} LABELS [=[${LABELS}]=])\n")
endforeach()
file(WRITE "${OUT_FILE}" "${script}")
