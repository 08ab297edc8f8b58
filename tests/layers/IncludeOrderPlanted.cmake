# Runs IncludeOrder.cmake over small trees, each with one planted include, and checks its verdict:
#
#   cmake -DWORK=<scratch folder> -P IncludeOrderPlanted.cmake
#
# Each case: the file that includes, the header it includes, and whether the order allows it.
cmake_minimum_required(VERSION 3.24)

set(cases
  "engine/2d/Planted.cpp"             "engine/director/Director.h"            bad
  "engine/2d/Planted.cpp"             "engine/actions/ActionManager.h"        bad
  "engine/renderer/Planted.cpp"       "engine/2d/Node.h"                      bad
  "engine/renderer/Planted.cpp"       "engine/network/HttpClient.h"           bad
  "engine/director/Planted.h"         "engine/extensions/TableView.h"         bad
  "engine/base/Planted.cpp"           "engine-ext/richtext/RichTextLabel.h"   bad
  "engine/scenereader/Planted.cpp"    "Classes/net/PacketBuff.h"              bad
  "engine/extensions/Planted.cpp"     "shared/extendtojsbinding.h"            bad
  "engine/2d/Planted.cpp"             "android/native/JniHelper.h"            bad
  "engine/script/Planted.cpp"         "engine-ext/script/ScriptDelegate.h"    bad
  "engine-ext/richtext/Planted.cpp"   "engine-ext/carousel/KRTTableView.h"    bad
  "Classes/net/Planted.cpp"           "shared/jsb_qx.h"                       bad
  "engine/Planted.cpp"                "engine/base/Ref.h"                     bad
  "engine/director/Planted.cpp"       "engine/2d/Node.h"                      good
  "engine/2d/Planted.cpp"             "engine/2d/Node.h"                      good
  "engine/script/bindings/Planted.cpp" "engine/script/ScriptHost.h"           good
  "Classes/Planted.cpp"               "shared/jsb_qx.h"                       good
  "android/jni/Planted.cpp"           "Classes/GameApplication.h"             good
)

if(NOT DEFINED WORK)
  message(FATAL_ERROR "usage: cmake -DWORK=<scratch folder> -P IncludeOrderPlanted.cmake")
endif()
get_filename_component(checker ${CMAKE_CURRENT_LIST_DIR}/IncludeOrder.cmake ABSOLUTE)

set(wrong 0)
list(LENGTH cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET cases ${i} file)
  list(GET cases ${j} header)
  list(GET cases ${k} verdict)
  set(tree ${WORK}/case-${i})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/${file} "#include \"${header}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${checker}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${file}" named)
  if(verdict STREQUAL "bad" AND (rc EQUAL 0 OR named EQUAL -1))
    message("${file} including ${header} was let through or not named:\n${err}")
    math(EXPR wrong "${wrong} + 1")
  elseif(verdict STREQUAL "good" AND NOT rc EQUAL 0)
    message("${file} including ${header} was refused:\n${err}")
    math(EXPR wrong "${wrong} + 1")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})

if(wrong GREATER 0)
  message(FATAL_ERROR "${wrong} planted include(s) judged wrongly")
endif()
