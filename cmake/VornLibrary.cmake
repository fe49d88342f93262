# vorn_library(<target> <folder>...): a static library of every source file
# directly inside the given folders. A folder without sources yet makes no
# library, so subsystems appear as their first file lands.
set(VORN_LIBRARIES "")
function(vorn_library target)
  set(sources "")
  set(headers "")
  foreach(dir IN LISTS ARGN)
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
  target_link_libraries(${target} PUBLIC vorn_deps)
  set(VORN_LIBRARIES ${VORN_LIBRARIES} ${target} PARENT_SCOPE)
endfunction()
