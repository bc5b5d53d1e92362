# telvo_add_existing_subdirs(dir...) adds each listed folder that has a CMakeLists.txt, in order.
function(telvo_add_existing_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
