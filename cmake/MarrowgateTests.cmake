# One test executable per folder: mg_add_tests(<name> [KEYRING] [WINE] [XVFB] <sources...> [LIBS <libs...>] [UMOCKDEV <options...>])
# LIBS names the layer tested (and anything else it needs): the executable
# links that and what it links, and nothing of the layers above, whose
# questions its tests answer with fakes. Its main wires the services as the
# program would for just those layers: the whole program (shell) every
# layer, any other the platform's windows alone.
# KEYRING runs it with a Secret Service of its own (tests/support/with-keyring);
# only the tests that need the system keychain go there. WINE marks the
# tests that run this system's Wine, in executables of their own with the
# label "wine", so that `ctest -LE wine` runs everything else in about half a
# minute.
# XVFB runs it on a display of its own (xvfb-run) with the xcb platform, for
# the web engine; as root the engine's sandbox can't start, so it is switched
# off there, in the tests' environment only. In a sanitizer build the engine's
# own allocations trip AddressSanitizer's new/delete size check and leave
# what its processes hold at exit: neither is checked in these tests.
# UMOCKDEV <options...> runs it under umockdev-run with those options (the
# recorded devices, their ioctls and events), paths from tests/fixtures: the
# system's devices are then the recorded ones, reached through the real
# device nodes and udev calls.
function(mg_add_tests name)
  if(NOT MG_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "KEYRING;WINE;XVFB" "" "LIBS;UMOCKDEV" ${ARGN})
  set(target tests-${name})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  # The functions' names in the stacks of the stall detector and of the
  # main-thread check.
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_libraries(${target} PRIVATE mg-test-support ${ARG_LIBS})
  # Its main and its check wait for every library to be defined.
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # (A deferred call reads its arguments' variables when it runs: they are
  # written into it now.)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL mg_finish_tests
    [[${target}]] [[${folder}]] [[${CMAKE_CURRENT_BINARY_DIR}]] ${ARG_LIBS})")
  if(ARG_KEYRING)
    add_test(NAME ${name} COMMAND sh ${CMAKE_SOURCE_DIR}/tests/support/with-keyring $<TARGET_FILE:${target}>)
  elseif(ARG_UMOCKDEV)
    add_test(NAME ${name} COMMAND umockdev-run ${ARG_UMOCKDEV} -- $<TARGET_FILE:${target}>
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/fixtures)
  elseif(ARG_XVFB)
    add_test(NAME ${name} COMMAND xvfb-run -a -s "-screen 0 1280x900x24" $<TARGET_FILE:${target}>)
  else()
    add_test(NAME ${name} COMMAND ${target})
  endif()
  if(ARG_XVFB)
    set(environment "QT_QPA_PLATFORM=xcb;QTWEBENGINE_DISABLE_SANDBOX=1;MG_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures"
      "ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0:abort_on_error=1")
  else()
    set(environment "QT_QPA_PLATFORM=offscreen;MG_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures")
  endif()
  if(ARG_UMOCKDEV)
    # umockdev-run preloads its library ahead of the program, and so ahead of
    # AddressSanitizer's runtime, which then refuses to start unless told.
    list(APPEND environment "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=1")
  endif()
  if(MG_SANITIZE)
    # The sanitizers slow every handler several times over: their stalls are
    # printed, not failed.
    list(APPEND environment "MG_STALL_MODE=report")
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment}"
    TIMEOUT 600)
  if(ARG_WINE)
    # Each keeps several Wine processes and a wineserver busy: counted as
    # more than one job, so that a parallel run doesn't starve their timeouts.
    set_tests_properties(${name} PROPERTIES LABELS wine PROCESSORS 3)
    mg_use_wine_test_programs(${target})
  endif()
endfunction()

# Tests that run the real launcher and the tiny Windows programs.
function(mg_use_wine_test_programs target)
  add_dependencies(${target} WineskinLauncher mg-winprograms)
  target_compile_definitions(${target} PRIVATE
    MG_WINESKIN_LAUNCHER="$<TARGET_FILE:WineskinLauncher>"
    MG_WINPROGRAMS_DIR="${MG_WINPROGRAMS_DIR}")
endfunction()

# mg_linked_layers(<out> <libs...>): the program's libraries that <libs> are
# or link, directly or through others (each defined before the call).
function(mg_linked_layers out)
  set(found)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending library)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
    # The whole program, for what drives it from the top.
    if(library STREQUAL "marrowgate-core")
      set(library shell)
    endif()
    if(NOT TARGET ${library} OR library IN_LIST found)
      continue()
    endif()
    get_target_property(imported ${library} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND found ${library})
    get_target_property(linked ${library} LINK_LIBRARIES)
    if(linked)
      list(APPEND pending ${linked})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# mg_finish_tests(<target> <folder> <binary folder> <libs...>): the test
# executable's main, told which of the program's libraries it links, and the
# check that a layer's tests link nothing above it: the library of the
# folder they sit in, what it links, and the platform's windows that every
# test's main registers.
function(mg_finish_tests target folder binary)
  mg_linked_layers(layers ${ARGN})
  get_property(views GLOBAL PROPERTY MG_INCLUDE_VIEWS)
  foreach(view ${views})
    if(view MATCHES "^(.*)=${folder}$")
      mg_linked_layers(allowed ${CMAKE_MATCH_1} platform-ui)
      foreach(layer ${layers})
        if(NOT layer IN_LIST allowed)
          message(FATAL_ERROR "${target} in ${folder}/ links ${layer}, a library above its own layer (${CMAKE_MATCH_1})")
        endif()
      endforeach()
    endif()
  endforeach()
  # Only the main is told, so that the tests' own sources compile as they
  # would anywhere.
  set(main_source "")
  foreach(layer ${layers})
    string(TOUPPER "${layer}" define)
    string(REPLACE "-" "_" define "${define}")
    string(APPEND main_source "#define MG_TEST_HAS_${define}\n")
  endforeach()
  string(APPEND main_source "#include \"tests/support/TestMain.cpp\"\n")
  set(main ${binary}/${target}-main.cpp)
  file(CONFIGURE OUTPUT ${main} CONTENT "${main_source}")
  target_sources(${target} PRIVATE ${main})
  if("widgets" IN_LIST layers)
    # Loaded by the web views, not linked: the tests that show them need it built.
    add_dependencies(${target} marrowgate-webengine)
  endif()
endfunction()
