# Test helpers shared by every folder.
#
# telvo_add_unit_test(NAME SOURCES... LIBS...) builds one GoogleTest binary and registers its
# cases with CTest under the label "unit" (fast: no window, no network beyond loopback).
# telvo_add_functional_test(NAME [WINDOW] [TIMEOUT s] COMMAND ...) registers a whole-program test
# (windows, namespaces) under the label "functional"; it exits 77 when a facility it needs is
# missing, which CTest reports as skipped. WINDOW marks a test that drives a real WebKit window.
if(TELVO_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(telvo_add_unit_test name)
  if(NOT TELVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS unit TIMEOUT ${T_TIMEOUT})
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
    SKIP_RETURN_CODE 77)
  # Tests that drive a real WebKit window run alone: next to the rest of the suite (the page's
  # Chromium run above all) WebKit's web process has been seen not to start or not to paint.
  if(T_WINDOW)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
