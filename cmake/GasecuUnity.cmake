# Unity builds: the sources of a target compiled a few at a time as one unit, so
# that the headers and the inline and template code they share (gtest and gmock
# above all, under the sanitizers) are compiled once per batch, not per source.
# The page libraries are left out: each page's source has its own file-local
# helpers of the same few names (Sezione, testo, tasto).
function(_gasecu_unity dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  if(dir MATCHES "/pages(/|$)")
    set(targets "")
  endif()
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
# Sources whose file-local names (or system headers) clash with a neighbour's
# are compiled alone.
set(GASECU_UNITY_ALONE
  tests/app/after_first_paint_test.cpp
  tests/layout/layout_check_test.cpp
  src/platform/files.cpp
  src/obd/live_panel.cpp
  src/diagnostics/faults_page.cpp
  src/diagnostics/calibration_map.cpp
  sim/sim_deformation.cpp
  sim/sim_carburation.cpp
  sim/pty_speed.cpp)
foreach(f IN LISTS GASECU_UNITY_ALONE)
  get_filename_component(d ${CMAKE_SOURCE_DIR}/${f} DIRECTORY)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} DIRECTORY ${d} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
_gasecu_unity(${CMAKE_SOURCE_DIR})
