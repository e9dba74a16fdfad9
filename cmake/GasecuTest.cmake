# Processor seconds each test took (sanitizer build; a split test's parts
# together, each part given its share): ctest starts the costliest first, so
# that on a fresh build (no figures of ctest's own yet) no long test is left to
# run alone at the end. Tests not listed come after.
set(GASECU_TEST_COSTS
  test_walk=209 test_programming=153 test_layout=150 test_xserver_guided_part2=50 test_xserver_guided=49
  test_reprogram=47 test_app=33 test_carburation=30 test_install=30 test_savemap=29 test_installation=28
  test_xserver_wm=28 test_xserver=27 test_mapfiles=24 test_live_page=23 test_transients=22 test_layers=22
  test_rpm_pages=21 test_ecuinfo=21 test_changeover=17 test_finetuning=14 test_deformation=12 fuzz_receive_replay=12
  test_offline=11 test_platform=11 test_diagnostics=11 test_lambda=10 test_diagnostics_page=10 test_obd=7
  test_params=7 test_shell=6 bench_startup=6 bench_loop_stall=6 test_mapfiles_pages=5 bench_idle=5
  bench_programming=5 test_link_services=5 test_live=5 test_recording=4 test_obd_page=4 bench_live_page=4
  test_lint_package=3 bench_map_read=3 test_sensordb=2 test_link=2)
function(gasecu_test_cost name)
  foreach(e IN LISTS GASECU_TEST_COSTS)
    if(e MATCHES "^${name}=(.+)$")
      set_tests_properties(${name} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()

# Tests that alone take a good part of the test run, split into parts that
# ctest runs side by side (gtest's own sharding: each part runs every n-th test).
# The first part keeps the test's name. On a machine loaded to twice its cores
# a test takes six times its figure above: no part may come near its time limit.
# A test of a few seconds stays whole: each part pays the program's own start.
set(GASECU_TEST_SHARDS test_layout=5 test_walk=6 test_programming=2 test_reprogram=2 test_transients=2
  test_savemap=2 test_installation=2 test_app=2 test_carburation=2)

# The tests' writes do not wait for the disk (tests/support/unsynced_writes.cpp),
# except in these, which run the synced path.
set(GASECU_TEST_SYNCED_WRITES test_platform)

# gasecu_test(<name> SOURCES ... LIBS ... [TIMEOUT s]): one test executable, registered with
# CTest. Tests run offscreen and in a throw-away data folder, never the user's own.
# The time limit (every part of a split test has the whole test's) only ends a
# hang: every wait inside a test has its own bound and says what it waited for.
function(gasecu_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  # run by hand without the variables below, a test says which is missing and stops
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/required_environment.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/wire_log.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/loop_stall.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/unsynced_writes.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} gasecu_platform GTest::gtest GTest::gmock GTest::gtest_main)
  # the link's core with the tests' door into it (src/link/CMakeLists.txt)
  set_target_properties(${name} PROPERTIES GASECU_PROVA_COLLEGAMENTO ON)
  set(environment "QT_QPA_PLATFORM=offscreen;GASECU_SOURCE_DIR=${CMAKE_SOURCE_DIR};GASECU_DATA_DIR=${CMAKE_SOURCE_DIR}/data;ASAN_OPTIONS=detect_leaks=0")
  if(name IN_LIST GASECU_TEST_SYNCED_WRITES)
    string(APPEND environment ";GASECU_TEST_SYNCED_WRITES=1")
  endif()
  set(shards 1)
  foreach(e IN LISTS GASECU_TEST_SHARDS)
    if(e MATCHES "^${name}=(.+)$")
      set(shards ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(shards GREATER 1)
    set(cost "")
    foreach(e IN LISTS GASECU_TEST_COSTS)
      if(e MATCHES "^${name}=(.+)$")
        math(EXPR cost "${CMAKE_MATCH_1} / ${shards}")
      endif()
    endforeach()
    math(EXPR last "${shards} - 1")
    foreach(i RANGE ${last})
      if(i EQUAL 0)
        set(part ${name})
      else()
        math(EXPR n "${i} + 1")
        set(part ${name}_part${n})
      endif()
      add_test(NAME ${part} COMMAND ${name})
      set_tests_properties(${part} PROPERTIES
        ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}" TIMEOUT ${T_TIMEOUT})
      if(cost)
        set_tests_properties(${part} PROPERTIES COST ${cost})
      endif()
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${T_TIMEOUT})
    gasecu_test_cost(${name})
  endif()
endfunction()
