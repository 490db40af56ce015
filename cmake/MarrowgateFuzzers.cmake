# The libFuzzer targets, built by `make fuzz` in a build of their own with clang.
# mg_add_fuzzer(<name> <sources...> [LIBS <libs...>] [DEFINITIONS <defs...>]
#               [SEEDS <folders...>] [SEED_PROGRAM <target>] [SEED_COMMAND <command...>])
# puts the fuzzer in fuzzers/ and its corpus in fuzz-corpus/<name>, seeded
# with the SEEDS folders' files, what SEED_PROGRAM writes into the corpus
# folder it is given, and what SEED_COMMAND writes there (its words as they
# stand, after the others). `fuzzers` builds them all with their corpora.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "MG_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

set(MG_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(MG_FUZZERS_DIR ${CMAKE_BINARY_DIR}/fuzzers)
set(MG_FUZZ_CORPUS_DIR ${CMAKE_BINARY_DIR}/fuzz-corpus)

add_custom_target(fuzzers ALL)

function(mg_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SEED_PROGRAM" "LIBS;DEFINITIONS;SEEDS;SEED_COMMAND" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  target_compile_options(${name} PRIVATE ${MG_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE ${MG_FUZZ_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MG_FUZZERS_DIR})

  set(corpus ${MG_FUZZ_CORPUS_DIR}/${name})
  set(commands COMMAND ${CMAKE_COMMAND} -E make_directory ${corpus})
  foreach(folder IN LISTS ARG_SEEDS)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${folder} ${corpus})
  endforeach()
  set(depends)
  if(ARG_SEED_PROGRAM)
    list(APPEND commands COMMAND ${ARG_SEED_PROGRAM} ${corpus})
    set(depends DEPENDS ${ARG_SEED_PROGRAM})
  endif()
  if(ARG_SEED_COMMAND)
    list(APPEND commands COMMAND ${ARG_SEED_COMMAND})
  endif()
  add_custom_command(
    OUTPUT ${corpus}.seeded
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${corpus}.seeded
    ${depends}
    COMMENT "Writing the seed corpus of ${name}"
  )
  add_custom_target(${name}-corpus DEPENDS ${corpus}.seeded)
  add_dependencies(fuzzers ${name} ${name}-corpus)
endfunction()

# A program that writes seeds into the folder it is given; not instrumented.
function(mg_add_fuzz_seeds name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE Qt6::Core)
endfunction()
