# Helpers shared by every folder: one library per folder, one test binary per test folder.
set(LUMORA_WARNINGS -Wall -Wextra -Werror)
# GCC 12 at -O2 and above reports -Wrestrict inside libstdc++'s own string code (GCC bug 105329),
# a false positive no change of ours can avoid; only that warning, only for that compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND LUMORA_WARNINGS -Wno-restrict)
endif()

# lumora_library(NAME SOURCES ... DEPS ...): a static library whose headers are included
# from the project root ("platform/core/clock.h").
function(lumora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # Nothing to compile yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${LUMORA_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
endfunction()

# lumora_test(NAME SOURCES ... DEPS ...): one GoogleTest binary registered with CTest.
function(lumora_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${LUMORA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # LABELS tsan marks binaries whose threads the TSan run checks; that run builds only these
  # (target tsan_tests).
  if("tsan" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY LUMORA_TSAN_TESTS ${name})
  endif()
  # The tests that run the program (label e2e) are long and mostly wait on it: one CTest test per
  # case, so they run side by side. Every other binary gets one CTest test per suite, whose cases
  # share a process (see ListTestSuites.cmake).
  if("e2e" IN_LIST ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS};${name}"
                         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    return()
  endif()
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(labels "${ARG_LABELS};${name}")
  list(REMOVE_ITEM labels "")
  string(REPLACE ";" "|" labels "${labels}")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DTEST_EXECUTABLE=$<TARGET_FILE:${name}>" "-DOUT_FILE=${suites_file}"
            "-DWORKING_DIR=${PROJECT_SOURCE_DIR}" "-DLABELS=${labels}" "-DCASE_TIMEOUT=${ARG_TIMEOUT}"
            -DMAX_TIMEOUT=1200 -P "${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake"
    BYPRODUCTS "${suites_file}"
    VERBATIM)
  # CTest reads the suites when it runs; a binary not built (the TSan run builds only some) is
  # a placeholder test without labels.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS [=[${suites_file}]=])\n"
    "  include([=[${suites_file}]=])\n"
    "else()\n"
    "  add_test([=[${name}_NOT_BUILT]=] [=[${name}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
