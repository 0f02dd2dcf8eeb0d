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
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${include_dirs})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

function(kevra_precompile_qt target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    # Without precompiled headers (a build that must stay small on disk) the same header is
    # included in front of every unit, so both builds see the same declarations.
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/qt_pch.h>")
  else()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/qt_pch.h)
  endif()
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
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
