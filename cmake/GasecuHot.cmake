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
  sim/sim_flash.cpp)
foreach(f IN LISTS GASECU_HOT_SOURCES)
  get_filename_component(d ${CMAKE_SOURCE_DIR}/${f} DIRECTORY)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} DIRECTORY ${d} PROPERTIES COMPILE_OPTIONS -O1
                              SKIP_PRECOMPILE_HEADERS ON)
endforeach()
# The source checks (a regular expression over every source) optimised whole:
# the linker keeps one copy of each regular expression's code, which would
# otherwise be an unoptimised one. A source with options of its own is left out
# of its target's unity build, and each of these instantiates the same regular
# expressions' templates at -O1 again: as one unit, the target compiles in a
# third of their time one by one.
set(GASECU_HOT_TARGETS test_layers)
foreach(t IN LISTS GASECU_HOT_TARGETS)
  if(NOT TARGET ${t})
    continue()
  endif()
  target_compile_options(${t} PRIVATE -O1)
  set_target_properties(${t} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
endforeach()
