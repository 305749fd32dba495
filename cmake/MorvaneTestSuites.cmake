# Run after a test program is linked (cmake -P): lists the program's GoogleTest suites and writes the CTest file that
# declares one test per suite ("program:Suite"), run by RunTestSuite.sh in one process. A process per case cost
# more than half a second each under the sanitizers (their start and the leak check at exit) for cases that mostly
# take milliseconds.
#
# In: TEST_TARGET (the program's target name), TEST_EXECUTABLE, TEST_WORKING_DIR (where its tests run), RUNNER
# (RunTestSuite.sh), CTEST_FILE (the file written), DISCOVERY_TIMEOUT (seconds).

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_TARGET} could not list its tests (${result}):\n${listing}\n${errors}")
endif()

# The listing names each suite on a line of its own, "Suite." or "Prefix/Suite/0.  # TypeParam = ...", and each of
# its cases below it, indented. Suites whose name starts with DISABLED_ run nothing and are left out.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(content "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ")
    if(DEFINED current AND NOT line MATCHES "^  DISABLED_")
      math(EXPR ${current} "${${current}} + 1")
    endif()
  elseif(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "cases_${suite}" current)
    if(suite MATCHES "(^|/)DISABLED_")
      unset(current)
    else()
      list(APPEND suites "${suite}")
      set(${current} 0)
    endif()
  endif()
endforeach()

set(declared)
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "cases_${suite}" cases)
  if(${cases} EQUAL 0)
    continue()
  endif()
  # Two programs may have suites of one name: the test's name says whose it is.
  set(test "${TEST_TARGET}:${suite}")
  # Each case keeps the five minutes it had as a test of its own, up to half an hour for the suite: a busy machine
  # stretched the longest suites to minutes, and a case that hangs is still stopped.
  math(EXPR timeout "300 * ${${cases}}")
  if(timeout GREATER 1800)
    set(timeout 1800)
  endif()
  string(APPEND content
    "add_test([==[${test}]==] [==[${RUNNER}]==] [==[${TEST_EXECUTABLE}]==] [==[${suite}]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " TIMEOUT ${timeout})\n")
  list(APPEND declared "${test}")
endforeach()
string(APPEND content "set(${TEST_TARGET}_TESTS [==[${declared}]==])\n")
file(WRITE "${CTEST_FILE}" "${content}")
