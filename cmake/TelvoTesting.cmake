# Test helpers shared by every folder.
#
# telvo_add_unit_test(NAME SOURCES... LIBS...) builds one GoogleTest binary and registers its
# cases with CTest under the label "unit" (fast: no window, no network beyond loopback).
# Functional tests (whole programs, windows, namespaces) use add_test directly with the label
# "functional" and exit 77 when a facility they need is missing, which CTest reports as skipped.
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
  cmake_parse_arguments(T "" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${T_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS functional TIMEOUT ${T_TIMEOUT}
    SKIP_RETURN_CODE 77)
endfunction()
