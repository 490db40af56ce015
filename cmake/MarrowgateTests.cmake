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
