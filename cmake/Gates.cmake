# The checks of the test command besides the tests themselves, one CTest each:
#   gate_clang_format   every file of src/ is in the repository's format
#   gate_werror         every unit of src/ is compiled with -Werror, and src/ is built
#   gate_headers_alone  every header of src/ compiles alone (the kevra_headers_alone target)
# The gates that build take the build folder's lock (ninja runs one build at a time).
find_program(KEVRA_CLANG_FORMAT NAMES clang-format clang-format-14)
if(KEVRA_CLANG_FORMAT)
  add_test(NAME gate_clang_format
    COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${KEVRA_CLANG_FORMAT} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckFormat.cmake)
else()
  # Without the formatter the gate cannot pass: the test command fails rather than let a drift by.
  message(WARNING "clang-format not found: the format gate fails (scripts/setup installs it)")
  add_test(NAME gate_clang_format
    COMMAND sh -c "echo 'gate_clang_format: clang-format not found; scripts/setup installs it' >&2; exit 1")
endif()

if(KEVRA_WERROR)
  add_custom_target(kevra_src_built DEPENDS kevra_mdfe)
  add_test(NAME gate_werror
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src
      -DTARGET=kevra_src_built -P ${PROJECT_SOURCE_DIR}/cmake/CheckWarningsAsErrors.cmake)
  set_tests_properties(gate_werror PROPERTIES RESOURCE_LOCK kevra_build_folder)
endif()

add_test(NAME gate_headers_alone COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target kevra_headers_alone)
set_tests_properties(gate_headers_alone PROPERTIES RESOURCE_LOCK kevra_build_folder)
