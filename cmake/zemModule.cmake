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

# Fuzz targets read outside input; the windows linked with them never run
# there. In the fuzz tree the sources matching MATCH leave the list for an
# object library of their own, built without sanitizers, coverage or
# optimisation, which halves that tree's build. Fuzz targets link it too.
function(zem_fuzz_split_windows sources_var windows_target)
  cmake_parse_arguments(F "" "MATCH" "LIBS" ${ARGN})
  if(NOT ZEM_FUZZ)
    return()
  endif()
  set(kept ${${sources_var}})
  set(windows ${kept})
  list(FILTER windows INCLUDE REGEX "${F_MATCH}")
  list(FILTER kept EXCLUDE REGEX "${F_MATCH}")
  set(${sources_var} ${kept} PARENT_SCOPE)
  if(windows)
    add_library(${windows_target} OBJECT ${windows})
    target_compile_options(${windows_target} PRIVATE -fno-sanitize=all -O0)
    target_link_libraries(${windows_target} PUBLIC ${F_LIBS})
    zem_use_wx_pch(${windows_target})
  endif()
endfunction()
