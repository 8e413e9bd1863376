# How the build stays fast: a faster linker, split debug info, precompiled
# headers for the heavy headers every file of a target reads, and the libraries
# and test binaries compiled as unity batches. Every warning stays on; each knob
# is an option, so a plain build is one -D away when a tool needs it.

option(MUSTER_PCH "Precompiled headers for the libraries and test binaries" ON)
option(MUSTER_UNITY "Compile the libraries and test binaries as unity batches" ON)
set(MUSTER_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")

# lld (scripts/deps installs lld-14) links the large debug binaries faster than BFD ld; gold is
# the fallback.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld MUSTER_HAVE_LLD)
if(MUSTER_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
else()
  check_linker_flag(CXX -fuse-ld=gold MUSTER_HAVE_GOLD)
  if(MUSTER_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

# Debug info goes into .dwo files beside the objects: less for the compiler to
# write and far less for the linker to copy. gdb finds them by itself.
option(MUSTER_SPLIT_DWARF "Split debug info out of the objects (Debug)" ON)
if(MUSTER_SPLIT_DWARF)
  add_compile_options($<$<CONFIG:Debug>:-gsplit-dwarf>)
endif()

# The standard and third-party headers nearly every file reads.
set(MUSTER_PCH_STD
  <algorithm> <array> <chrono> <cmath> <cstdint> <functional> <map> <memory> <optional>
  <set> <stdexcept> <string> <string_view> <unordered_map> <utility> <vector>
  <nlohmann/json.hpp>)
# The engine's core headers (found through the include roots, hence the angle brackets).
set(MUSTER_PCH_ENGINE
  <engine/core/Log.h> <engine/core/Ref.h> <engine/core/Component.h> <engine/core/GameObject.h>)

# target_precompile_headers when MUSTER_PCH is on; the headers come after the target's name.
function(muster_precompile target)
  if(MUSTER_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# muster_unity_sources(out name batch [INLINE_ANONYMOUS] FILES files...): `files`
# as unity batches, written by the build into the build tree; `out` receives the
# batch files. INLINE_ANONYMOUS: see cmake/UnityBatch.cmake (test files, whose
# fixtures live in anonymous namespaces).
# Batches never mix folders, so a new file reshuffles only its own folder's
# batches; a folder of n files makes ceil(n / batch) batches of even size.
# A changed source rewrites only its batch.
function(muster_unity_sources out name batch)
  cmake_parse_arguments(PARSE_ARGV 3 _arg "INLINE_ANONYMOUS" "" "FILES")
  set(_inline OFF)
  if(_arg_INLINE_ANONYMOUS)
    set(_inline ON)
  endif()
  set(_dirs)
  foreach(_file IN LISTS _arg_FILES)
    get_filename_component(_dir ${_file} DIRECTORY)
    list(APPEND _dirs ${_dir})
  endforeach()
  list(REMOVE_DUPLICATES _dirs)
  set(_batches)
  set(_index 0)
  foreach(_dir IN LISTS _dirs)
    set(_files)
    foreach(_file IN LISTS _arg_FILES)
      get_filename_component(_d ${_file} DIRECTORY)
      if(_d STREQUAL _dir)
        list(APPEND _files ${_file})
      endif()
    endforeach()
    list(LENGTH _files _count)
    math(EXPR _parts "(${_count} + ${batch} - 1) / ${batch}")
    math(EXPR _size "(${_count} + ${_parts} - 1) / ${_parts}")
    set(_start 0)
    while(_start LESS _count)
      list(SUBLIST _files ${_start} ${_size} _group)
      set(_out ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${_index}.cpp)
      # The rule that writes the batch is made in cmake/unity (see there); here it is only a source.
      set_source_files_properties(${_out} PROPERTIES GENERATED TRUE)
      get_property(_jobs GLOBAL PROPERTY MUSTER_UNITY_JOBS)
      if(NOT _jobs)
        set(_jobs 0)
      endif()
      set_property(GLOBAL PROPERTY MUSTER_UNITY_OUT_${_jobs} ${_out})
      set_property(GLOBAL PROPERTY MUSTER_UNITY_TAG_${_jobs} unity_${name}_${_index})
      set_property(GLOBAL PROPERTY MUSTER_UNITY_INLINE_${_jobs} ${_inline})
      set_property(GLOBAL PROPERTY MUSTER_UNITY_SOURCES_${_jobs} "${_group}")
      math(EXPR _jobs "${_jobs} + 1")
      set_property(GLOBAL PROPERTY MUSTER_UNITY_JOBS ${_jobs})
      list(APPEND _batches ${_out})
      math(EXPR _index "${_index} + 1")
      math(EXPR _start "${_start} + ${_size}")
    endwhile()
  endforeach()
  set(${out} ${_batches} PARENT_SCOPE)
endfunction()
set(MUSTER_UNITY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/UnityBatch.cmake)
