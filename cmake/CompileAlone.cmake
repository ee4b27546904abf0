# Writes a Ninja file that checks every source file of a build compiles on its own, as the default
# (non-unity) build compiles it: a unity build hides a missing include that a file's batch-mates
# happen to bring. Each file is only parsed and checked (-fsyntax-only), with the build's own flags,
# so warnings stay errors.
#
#   cmake -DBUILD_DIR=build/alone -P cmake/CompileAlone.cmake
#   ninja -f build/alone/compile_alone.ninja
#
# BUILD_DIR must be configured without CMAKE_UNITY_BUILD (its compile_commands.json lists one
# command per source file).
cmake_minimum_required(VERSION 3.22)

if(NOT BUILD_DIR)
  message(FATAL_ERROR "BUILD_DIR is not set")
endif()
get_filename_component(BUILD_DIR "${BUILD_DIR}" ABSOLUTE)
set(commands_file "${BUILD_DIR}/compile_commands.json")
if(NOT EXISTS "${commands_file}")
  message(FATAL_ERROR "${commands_file} does not exist: configure ${BUILD_DIR} first")
endif()
file(READ "${commands_file}" commands)
string(JSON count LENGTH "${commands}")
if(count EQUAL 0)
  message(FATAL_ERROR "${commands_file} lists no source file")
endif()

# Ninja reads `$` as its own escape; a command holds none of its own but may hold a path with one.
function(ninja_escape out text)
  string(REPLACE "$" "$$" text "${text}")
  string(REPLACE ":" "$:" text "${text}")
  string(REPLACE " " "$ " text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(stamps_dir "${BUILD_DIR}/compile_alone")
set(ninja "# Written by cmake/CompileAlone.cmake: every source file compiled alone.\n")
string(APPEND ninja "ninja_required_version = 1.5\nbuilddir = ${stamps_dir}\n\n")
string(APPEND ninja "rule alone\n  command = $cmd -fsyntax-only -MD -MF $out.d && touch $out\n")
string(APPEND ninja "  depfile = $out.d\n  deps = gcc\n  description = Compile alone $src\n\n")

set(stamps "")
math(EXPR last "${count} - 1")
set(seen "")
foreach(i RANGE ${last})
  string(JSON command GET "${commands}" ${i} command)
  string(JSON source GET "${commands}" ${i} file)
  string(JSON directory GET "${commands}" ${i} directory)
  # One check per file, even where two targets compile it.
  if(source IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${source}")
  # The compiler launcher (ccache) has nothing to cache for a syntax check.
  string(REGEX REPLACE "^[^ ]*ccache " "" command "${command}")
  # The object file is not written: only the check's stamp is.
  string(REGEX REPLACE " -o [^ ]+" "" command "${command}")
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" stamp_name "${i}_${source}")
  string(LENGTH "${stamp_name}" name_length)
  if(name_length GREATER 150)
    math(EXPR start "${name_length} - 150")
    string(SUBSTRING "${stamp_name}" ${start} 150 stamp_name)
    set(stamp_name "${i}_${stamp_name}")
  endif()
  set(stamp "${stamps_dir}/${stamp_name}.ok")
  ninja_escape(stamp_escaped "${stamp}")
  ninja_escape(source_escaped "${source}")
  string(REPLACE "$" "$$" command_escaped "${command}")
  string(APPEND ninja "build ${stamp_escaped}: alone ${source_escaped}\n")
  string(APPEND ninja "  cmd = cd ${directory} && ${command_escaped}\n  src = ${source}\n")
  list(APPEND stamps "${stamp_escaped}")
endforeach()
list(JOIN stamps " " all)
string(APPEND ninja "\nbuild all: phony ${all}\ndefault all\n")

file(MAKE_DIRECTORY "${stamps_dir}")
file(WRITE "${BUILD_DIR}/compile_alone.ninja" "${ninja}")
list(LENGTH seen files)
message(STATUS "compile_alone.ninja: ${files} source files, each compiled alone")
