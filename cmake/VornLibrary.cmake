# vorn_library(<target> <folder>... [USES <library>...]): a static library of
# every source file directly inside the given folders, linked with exactly
# the libraries it uses (our own targets and packages' imported targets). A
# folder that includes from a library it does not reach through these names
# fails tools/check_layers, so the layering stays as declared. A folder
# without sources yet makes no library, so subsystems appear as their first
# file lands.
function(vorn_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES")
  set(sources "")
  set(headers "")
  foreach(dir IN LISTS arg_UNPARSED_ARGUMENTS)
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    file(GLOB found_h CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
    list(APPEND headers ${found_h})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources} ${headers})
  target_link_libraries(${target} PUBLIC ${arg_USES})
  set_property(GLOBAL APPEND PROPERTY VORN_LIBRARIES ${target})
endfunction()
