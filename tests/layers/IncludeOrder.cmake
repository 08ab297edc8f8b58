# Checks that every quoted include of the native sources follows the order of the layers:
#
#   cmake -DROOT=<source tree> -P IncludeOrder.cmake
#
# A file may include headers of its own folder and of folders below it, never of one at the same
# height or above. Prints one line per include against the order and fails when there is any
# (or when a source file sits in a folder the table does not place).
#
# The table, from the floor up; the first entry whose prefix starts a path places it ("*" at the
# end: files directly in that folder only). Entries of equal height are peers and include nothing
# of each other.
cmake_minimum_required(VERSION 3.24)

set(layers
  "engine/script/"         20  # the script host and its binding sets (bindings/ with it)
  "engine/base/"            0
  "engine/platform/"        1
  "engine/renderer/"        2
  "engine/network/"         3
  "engine/2d/"              4
  "engine/actions/"         5
  "engine/director/"        6
  "engine/extensions/"      7
  "engine/scenereader/"     8
  "engine-ext/richtext/"   30
  "engine-ext/carousel/"   30
  "engine-ext/script/"     31
  "android/jni/"           53  # the renderer natives the Java side calls
  "android/"               40  # the bridge to the Java side and the natives it calls
  "Classes/*"              52  # the application shell
  "Classes/"               41  # the game's subsystems
  "shared/"                51  # the script namespaces
)
set(scanned engine engine-ext Classes android shared)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P IncludeOrder.cmake")
endif()

# Sets `out_index` to the table entry that places `path` (-1: none).
function(place path out_index)
  list(LENGTH layers n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET layers ${i} prefix)
    string(REGEX REPLACE "\\*$" "" base "${prefix}")
    string(FIND "${path}" "${base}" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    if(NOT base STREQUAL prefix)
      string(LENGTH "${base}" len)
      string(SUBSTRING "${path}" ${len} -1 rest)
      if(rest MATCHES "/")
        continue()
      endif()
    endif()
    set(${out_index} ${i} PARENT_SCOPE)
    return()
  endforeach()
  set(${out_index} -1 PARENT_SCOPE)
endfunction()

set(files)
foreach(d ${scanned})
  file(GLOB_RECURSE f RELATIVE ${ROOT} ${ROOT}/${d}/*.h ${ROOT}/${d}/*.hpp ${ROOT}/${d}/*.c ${ROOT}/${d}/*.cpp)
  list(APPEND files ${f})
endforeach()
list(SORT files)

set(faults 0)
foreach(path ${files})
  place("${path}" from)
  if(from EQUAL -1)
    message("${path}: its folder has no place in the order of the layers")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  math(EXPR from_height "${from} + 1")
  list(GET layers ${from_height} from_height)
  list(GET layers ${from} from_name)
  file(STRINGS ${ROOT}/${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
    place("${target}" to)
    if(to EQUAL -1 OR to EQUAL from)
      continue()
    endif()
    math(EXPR to_height "${to} + 1")
    list(GET layers ${to_height} to_height)
    if(to_height LESS from_height)
      continue()
    endif()
    list(GET layers ${to} to_name)
    if(to_height EQUAL from_height)
      set(why "${to_name} is a peer of ${from_name}")
    else()
      set(why "${to_name} sits above ${from_name}")
    endif()
    message("${path}: includes \"${target}\": ${why}")
    math(EXPR faults "${faults} + 1")
  endforeach()
endforeach()

list(LENGTH files count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the order of the layers (in ${count} files)")
endif()
message("${count} files follow the order of the layers")
