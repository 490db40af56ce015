# One test executable per folder: mg_add_tests(<folder> <sources...> [LIBS <libs...>])
function(mg_add_tests name)
  if(NOT MG_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(target tests-${name})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE mg-test-support ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${target})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MG_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures"
    TIMEOUT 600)
endfunction()

# Tests that run the real launcher and the tiny Windows programs.
function(mg_use_wine_test_programs target)
  add_dependencies(${target} WineskinLauncher mg-winprograms)
  target_compile_definitions(${target} PRIVATE
    MG_WINESKIN_LAUNCHER="$<TARGET_FILE:WineskinLauncher>"
    MG_WINPROGRAMS_DIR="${MG_WINPROGRAMS_DIR}")
endfunction()
