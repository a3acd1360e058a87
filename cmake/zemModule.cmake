# Helpers that keep each subsystem folder self-describing: a folder's sources are
# globbed, so adding a class never means editing a shared list.

function(zem_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(zem_use_wx_pch target)
  target_precompile_headers(${target} PRIVATE <wx/wx.h> <string> <vector> <map> <memory>)
endfunction()

# A plug-in module: no "lib" prefix, hidden symbols, $ORIGIN rpath so the build tree runs as installed.
function(zem_add_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
endfunction()
