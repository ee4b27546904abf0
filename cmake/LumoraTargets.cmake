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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS};${name}"
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()
