# Unity builds in chunks that never span a folder: each folder's C++ sources, in path
# order, are cut into chunks of `size` files, and each chunk compiles as one unit.
# The headers a folder's files share are then parsed once per chunk instead of once per
# file, which was most of the build's time. A file added to a folder moves only that
# folder's chunks, so names that two files of one folder keep to themselves must differ
# (scripts/check-local-names checks it, the `local_names` test). ZIMBREL_UNITY_FOLDERS=ON
# makes each folder one chunk, whatever `size`: a build that shows every folder compiles
# joined whole.
function(zimbrel_unity_chunks target size)
  if(NOT ZIMBREL_UNITY)
    return()
  endif()
  if(ZIMBREL_UNITY_FOLDERS)
    set(size 100000)
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(SORT sources)
  set(folder "")
  set(index 0)
  foreach(source ${sources})
    get_filename_component(source_folder ${source} DIRECTORY)
    if(NOT source_folder STREQUAL folder)
      set(folder ${source_folder})
      set(index 0)
    endif()
    math(EXPR chunk "${index} / ${size}")
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${name}_${chunk}" group)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
    math(EXPR index "${index} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
