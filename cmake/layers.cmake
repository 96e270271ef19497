# One library per layer, linked only to the layers below it as tools/layers.txt lists them,
# so that the linker refuses what the layering check refuses.
#
#   brindle_layer(NAME [SOURCES files...] [WIDGETS files...] [WIDGETS_ONLY])
#
# SOURCES make brindle_NAME, which never links QtWidgets. WIDGETS make a second library,
# brindle_NAME_widgets, for the layer's windows and dialogs; with WIDGETS_ONLY the layer is
# all windows (widgets/, shell/, the launcher) and WIDGETS make brindle_NAME itself. A layer
# links the libraries of the layers it uses, which must be made before it: logic only logic,
# a Widgets library also their Widgets libraries. Each library is also linked whole into a
# program of its own (brindle_NAME_links), so that a call into a layer above is a link error.

file(STRINGS ${PROJECT_SOURCE_DIR}/tools/layers.txt brindle_layer_lines)
foreach(line IN LISTS brindle_layer_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(POP_FRONT words layer)
  set(BRINDLE_LAYER_USES_${layer} ${words})
  list(APPEND BRINDLE_LAYERS ${layer})
endforeach()

function(brindle_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WIDGETS_ONLY" "" "SOURCES;WIDGETS")
  if(NOT name IN_LIST BRINDLE_LAYERS)
    message(FATAL_ERROR "${name}/ is not a layer of tools/layers.txt")
  endif()
  set(logic_deps)
  set(widgets_deps)
  foreach(used IN LISTS BRINDLE_LAYER_USES_${name})
    if(NOT TARGET brindle_${used})
      message(FATAL_ERROR "${name}/ uses ${used}/, whose library is not made yet")
    endif()
    get_target_property(used_widgets brindle_${used} BRINDLE_WIDGETS)
    if(NOT used_widgets)
      list(APPEND logic_deps brindle_${used})
    endif()
    list(APPEND widgets_deps brindle_${used})
    if(TARGET brindle_${used}_widgets)
      list(APPEND widgets_deps brindle_${used}_widgets)
    endif()
  endforeach()

  if(arg_WIDGETS_ONLY)
    add_library(brindle_${name} STATIC ${arg_WIDGETS})
    target_link_libraries(brindle_${name} PUBLIC ${widgets_deps} Qt6::Widgets)
    set_target_properties(brindle_${name} PROPERTIES BRINDLE_WIDGETS ON)
  else()
    add_library(brindle_${name} STATIC ${arg_SOURCES})
    target_link_libraries(brindle_${name} PUBLIC ${logic_deps} Qt6::Core Qt6::Gui)
    set_target_properties(brindle_${name} PROPERTIES BRINDLE_WIDGETS OFF)
    if(arg_WIDGETS)
      add_library(brindle_${name}_widgets STATIC ${arg_WIDGETS})
      target_link_libraries(brindle_${name}_widgets PUBLIC brindle_${name} ${widgets_deps}
        Qt6::Widgets)
    endif()
  endif()
  target_include_directories(brindle_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  brindle_link_check(brindle_${name})
  if(TARGET brindle_${name}_widgets)
    brindle_link_check(brindle_${name}_widgets)
  endif()
endfunction()

set(BRINDLE_LINK_CHECK_MAIN ${CMAKE_BINARY_DIR}/link_checks/link_check.cpp)
file(WRITE ${BRINDLE_LINK_CHECK_MAIN} "int main() { return 0; }\n")

function(brindle_link_check library)
  add_executable(${library}_links ${BRINDLE_LINK_CHECK_MAIN})
  target_link_libraries(${library}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_target_properties(${library}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR}/link_checks)
endfunction()
