# Unity builds: the sources of a target compiled a few at a time as one unit, so
# that the headers and the inline and template code they share (gtest and gmock
# above all, under the sanitizers) are compiled once per batch, not per source.
# The tests and the benchmarks: the program's own sources, each a page or a
# layer with file-local helpers of the same names, are compiled one by one.
function(_gasecu_unity dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$"
       OR t MATCHES "^gasecu_pch_")
      continue()
    endif()
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GASECU_UNITY_BATCH})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    _gasecu_unity(${d})
  endforeach()
endfunction()
# Sources whose file-local names clash with a neighbour's.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/app/after_first_paint_test.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/tests/app PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/layout/layout_check_test.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/tests/layout PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
_gasecu_unity(${CMAKE_SOURCE_DIR}/tests)
_gasecu_unity(${CMAKE_SOURCE_DIR}/bench)
