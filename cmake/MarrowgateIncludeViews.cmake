# Each library sees on its include path only its own headers and those of
# the libraries it links, so that an include of a higher layer fails to
# compile rather than waiting for scripts/check-layers.
#
# mg_include_view(<library>) gives <library> a folder in the build tree,
# include-views/<library>/, that holds <its folder>/<header> links to the
# headers of its own source folder only: a subfolder that is a library of its
# own (platform/ui inside platform) is not in it. The folder is on the
# library's public include path, so what links the library, directly or
# through another, sees its headers as "<folder>/<header>", as the sources
# include them; nothing else of the tree is there. Headers added or removed
# are picked up by the next build, which reruns the configuration.
function(mg_include_view library)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(view ${CMAKE_BINARY_DIR}/include-views/${library})
  set(links ${view}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(MAKE_DIRECTORY ${links})
  set(wanted)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    list(APPEND wanted ${name})
    if(NOT IS_SYMLINK ${links}/${name})
      file(CREATE_LINK ${header} ${links}/${name} SYMBOLIC)
    endif()
  endforeach()
  # A header that was removed or moved must not stay reachable.
  file(GLOB present LIST_DIRECTORIES false RELATIVE ${links} ${links}/*)
  foreach(name ${present})
    if(NOT name IN_LIST wanted)
      file(REMOVE ${links}/${name})
    endif()
  endforeach()
  target_include_directories(${library} PUBLIC ${view})
  set_property(GLOBAL APPEND PROPERTY MG_INCLUDE_VIEWS "${library}=${folder}")
endfunction()
