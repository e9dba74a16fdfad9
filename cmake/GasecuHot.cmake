# The test build runs unoptimised, so that a sanitizer's report reads line by
# line. The few sources that every test spends its time in (the virtual loop,
# the simulated line and ECU, the link's core, the language texts
# and the page registry every wait looks at) are optimised lightly all the
# same, sanitized as the rest: at -O0 their small standard
# containers and function wrappers, called for every byte on the line, cost
# most of a programming test. The shared precompiled headers are unoptimised:
# these parse their own.
set(GASECU_HOT_SOURCES
  src/platform/virtual_loop.cpp
  src/platform/simulated_line.cpp
  src/link/core.cpp
  src/reprogram/download_files.cpp
  src/shell/language.cpp
  src/shell/navigation.cpp
  sim/sim_ecu.cpp
  sim/sim_flash.cpp
  # the source checks: a regular expression over every source
  tests/layers/layers_test.cpp
  tests/layers/names_test.cpp
  tests/layers/request_state_test.cpp
  # its regular expressions too: the linker keeps one copy of each, which
  # would otherwise be its unoptimised one
  tests/layers/face_test.cpp)
foreach(f IN LISTS GASECU_HOT_SOURCES)
  get_filename_component(d ${CMAKE_SOURCE_DIR}/${f} DIRECTORY)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} DIRECTORY ${d} PROPERTIES COMPILE_OPTIONS -O1
                              SKIP_PRECOMPILE_HEADERS ON)
endforeach()
