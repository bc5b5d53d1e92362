# telvo_add_host_library(NAME SOURCE src CORE core_target MAP version_script HEADER header)
#
# A shared library for outside hosts: only the symbols that the version script names are
# exported, the static pieces it links stay hidden, and `cmake --install --component NAME`
# installs it with its C header.
include(GNUInstallDirs)

function(telvo_add_host_library name)
  cmake_parse_arguments(L "" "SOURCE;CORE;MAP;HEADER" "" ${ARGN})
  set_target_properties(${L_CORE} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  add_library(${name} SHARED ${L_SOURCE})
  target_link_libraries(${name} PRIVATE ${L_CORE})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${L_MAP}
    PUBLIC_HEADER ${L_HEADER})
  target_link_options(${name} PRIVATE -Wl,--version-script=${L_MAP} -Wl,--exclude-libs,ALL)
  install(TARGETS ${name}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${name}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${name})
endfunction()
