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

# Product libraries with the same flags share one precompiled header: the
# first target of a GROUP builds it, the others reuse it. HEADER names the
# group's header (the product's by default).
function(zem_use_wx_pch target)
  cmake_parse_arguments(P "" "GROUP;HEADER" "" ${ARGN})
  if(NOT P_GROUP)
    set(P_GROUP product)
  endif()
  if(NOT P_HEADER)
    set(P_HEADER ${ZEM_PCH_HEADER})
  endif()
  get_property(donor GLOBAL PROPERTY ZEM_PCH_DONOR_${P_GROUP})
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    target_precompile_headers(${target} PRIVATE ${P_HEADER})
    set_property(GLOBAL PROPERTY ZEM_PCH_DONOR_${P_GROUP} ${target})
  endif()
endfunction()

set(ZEM_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/zemPrecompiled.h)
# The folders without windows: only the wxBase headers the layering check allows.
set(ZEM_PCH_BASE_HEADER ${CMAKE_CURRENT_LIST_DIR}/zemPrecompiledBase.h)

# Windows never run in a fuzz target: in a tree with fuzz targets they are
# compiled without coverage, and a tree of fuzz targets alone builds them
# without sanitizers or optimisation too, which halves that tree's build.
function(zem_use_windows_pch target)
  if(NOT ZEM_FUZZ_TARGETS)
    zem_use_wx_pch(${target})
    return()
  endif()
  if(ZEM_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=all -O0)
  endif()
  zem_use_wx_pch(${target} GROUP windows)
endfunction()

# A plug-in module: no "lib" prefix, hidden symbols, $ORIGIN rpath so the build tree runs as installed.
function(zem_add_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
  # clang links its sanitizer runtime into the program, which the module's
  # calls into it then reach: only there may the module leave symbols open.
  if(NOT (ZEM_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# The code that fuzz targets reach is compiled with libFuzzer's coverage.
function(zem_fuzz_coverage target)
  if(ZEM_FUZZ_TARGETS)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The host's views are windows in the host's own object library: in a tree
# with fuzz targets the sources matching MATCH leave the list for an object
# library of their own (see zem_use_windows_pch). Whatever links the library of
# the remaining sources (MAIN, made by the caller) gets these objects with it:
# call zem_link_split_windows(MAIN) once MAIN exists.
function(zem_fuzz_split_windows sources_var windows_target)
  cmake_parse_arguments(F "" "MATCH" "LIBS" ${ARGN})
  if(NOT ZEM_FUZZ_TARGETS)
    return()
  endif()
  set(kept ${${sources_var}})
  set(windows ${kept})
  list(FILTER windows INCLUDE REGEX "${F_MATCH}")
  list(FILTER kept EXCLUDE REGEX "${F_MATCH}")
  set(${sources_var} ${kept} PARENT_SCOPE)
  add_library(${windows_target} OBJECT ${windows})
  target_link_libraries(${windows_target} PUBLIC ${F_LIBS})
  zem_use_windows_pch(${windows_target})
endfunction()

# An object library's objects reach only the targets that link it directly:
# the split windows travel with the main library as objects of its interface.
function(zem_link_split_windows main windows_target)
  if(TARGET ${windows_target})
    target_link_libraries(${main} PUBLIC ${windows_target}
      INTERFACE "$<FILTER:$<TARGET_OBJECTS:${windows_target}>,EXCLUDE,[.][gp]ch$>")
  endif()
endfunction()
