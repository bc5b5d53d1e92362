# Test helpers shared by every folder.
#
# telvo_add_unit_test(NAME [THREADS] SOURCES... LIBS...) builds one GoogleTest binary and
# registers its cases with CTest under the label "unit" (fast: no window, no network beyond
# loopback). THREADS marks a binary whose code under test runs on several threads. Which unit
# tests are built is TELVO_UNIT_TESTS: "all", "threads" (only the THREADS ones: all that a
# ThreadSanitizer build can find anything in) or "none". The target telvo_unit_tests builds the
# unit test binaries and nothing else.
# telvo_add_functional_test(NAME [WINDOW] [TIMEOUT s] COMMAND ...) registers a whole-program test
# (windows, namespaces) under the label "functional"; it exits 77 when a facility it needs is
# missing, which CTest reports as skipped. WINDOW marks a test that drives a real WebKit window.
#
# With TELVO_TESTS_MAY_SKIP off (CI) nothing may skip: exit 77 fails the test, and a test that
# would skip for a missing tool fails instead (it sees TELVO_TESTS_MAY_SKIP=0). A GoogleTest
# skip is reported by CTest as skipped either way; scripts/test.sh fails a CI run on any test
# that did not run (scripts/every_test_ran.py).
if(TELVO_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_custom_target(telvo_unit_tests)
endif()
if(TELVO_TESTS_MAY_SKIP)
  set(TELVO_MAY_SKIP_ENV TELVO_TESTS_MAY_SKIP=1)
else()
  set(TELVO_MAY_SKIP_ENV TELVO_TESTS_MAY_SKIP=0)
endif()

function(telvo_add_unit_test name)
  cmake_parse_arguments(T "THREADS" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT TELVO_BUILD_TESTS OR TELVO_UNIT_TESTS STREQUAL "none"
     OR (TELVO_UNIT_TESTS STREQUAL "threads" AND NOT T_THREADS))
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  add_dependencies(telvo_unit_tests ${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS unit TIMEOUT ${T_TIMEOUT} ENVIRONMENT ${TELVO_MAY_SKIP_ENV})
endfunction()

function(telvo_add_functional_test name)
  if(NOT TELVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "WINDOW" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS functional TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT ${TELVO_MAY_SKIP_ENV})
  if(TELVO_TESTS_MAY_SKIP)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  # Tests that drive a real WebKit window run alone: next to the rest of the suite (the page's
  # Chromium run above all) WebKit's web process has been seen not to start or not to paint.
  if(T_WINDOW)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
