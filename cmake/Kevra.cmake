# One static library per source folder: every .cpp of the folder (not of its subfolders).
# A folder without sources yet gives an INTERFACE library, so dependants link it already.
function(kevra_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  # The module's headers are included by their path below src/ ("platform/db/TQuery.h"), so an
  # include line shows the layer it reaches into; other folders keep their own folder as well.
  set(include_dirs ${PROJECT_SOURCE_DIR}/src)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/src/" in_src)
  if(NOT in_src EQUAL 0)
    list(APPEND include_dirs ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${include_dirs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_DEPS})
    kevra_precompile_qt(${name})
    kevra_unity(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${include_dirs})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

# Batched compilation: a target's C++ sources are compiled KEVRA_UNITY_BATCH at a time, each batch
# one unit that includes its sources. Most of a unit's cost here is fixed (mapping the precompiled
# header, the compiler's start and memory, the templates every source instantiates again), so a
# batch costs little more than its largest source. The batches are written below the build folder
# and include their sources by paths relative to it, so a fresh clone elsewhere hashes them alike
# and keeps the compiler cache's hits. Sources of one folder therefore share one scope: their
# file-local helpers need names of their own. -DKEVRA_UNITY=OFF compiles each source alone.
option(KEVRA_UNITY "Compile each target's sources in batches" ON)
set(KEVRA_UNITY_BATCH 8 CACHE STRING "Sources per batch when KEVRA_UNITY is on")

function(kevra_unity target)
  if(NOT KEVRA_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(cxx)
  foreach(src ${sources})
    if(src MATCHES "\\.cpp$")
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
      list(APPEND cxx ${path})
    endif()
  endforeach()
  list(LENGTH cxx count)
  if(count LESS 2)
    return()
  endif()
  list(SORT cxx)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(batch 0)
  set(content "")
  set(inBatch 0)
  set(made)
  foreach(path ${cxx})
    file(RELATIVE_PATH rel ${dir} ${path})
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR inBatch "${inBatch} + 1")
    if(inBatch EQUAL KEVRA_UNITY_BATCH)
      file(CONFIGURE OUTPUT ${dir}/${target}_${batch}.cpp CONTENT "${content}" @ONLY)
      list(APPEND made ${dir}/${target}_${batch}.cpp)
      math(EXPR batch "${batch} + 1")
      set(content "")
      set(inBatch 0)
    endif()
  endforeach()
  if(inBatch GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/${target}_${batch}.cpp CONTENT "${content}" @ONLY)
    list(APPEND made ${dir}/${target}_${batch}.cpp)
  endif()
  # The sources stay in the target (editors and the dependency scan see them) but are compiled
  # only through their batch.
  set_source_files_properties(${cxx} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${made})
  # A source's file-local types reach the batch through an include, which GCC takes for a header.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endfunction()

# The precompiled Qt header is made once per kind of target and reused by every library
# (position-independent code) and every test program (position-independent executables):
# GCC takes a precompiled header only under the same -fpic/-fpie settings. One copy per target
# cost about 150 MB of disk and the kernel time of writing and mapping it for each target.
function(kevra_precompile_qt target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    # Without precompiled headers (a build that must stay small on disk) the same header is
    # included in front of every unit, so both builds see the same declarations.
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/qt_pch.h>")
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(shared kevra_pch_program)
  else()
    set(shared kevra_pch_library)
  endif()
  if(NOT TARGET ${shared})
    set(stub ${PROJECT_BINARY_DIR}/${shared}.cpp)
    if(type STREQUAL "EXECUTABLE")
      file(WRITE ${stub} "int main() { return 0; }\n")
      add_executable(${shared} ${stub})
    else()
      # C as well: a few libraries hold C units, which take the header's C half.
      file(WRITE ${stub} "namespace { [[maybe_unused]] int kevraPrecompiled; }\n")
      file(WRITE ${PROJECT_BINARY_DIR}/${shared}.c "int kevra_precompiled_c;\n")
      add_library(${shared} STATIC ${stub} ${PROJECT_BINARY_DIR}/${shared}.c)
    endif()
    # The same Qt flags as every unit that reuses it (the Qt libraries only add definitions that
    # the header does not read).
    target_link_libraries(${shared} PRIVATE Qt6::Core)
    target_precompile_headers(${shared} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/qt_pch.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${shared})
endfunction()

# One GoogleTest executable per folder of tests: every *_test.cpp in it.
function(kevra_folder_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kevra_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KEVRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KEVRA_BINARY_DIR="${PROJECT_BINARY_DIR}"
    KEVRA_SCHEMAS_DIR="${PROJECT_SOURCE_DIR}/schemas")
  kevra_precompile_qt(${name})
  kevra_unity(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
