# Seconds each test took in a run of ctest -j 2 (sanitizer build): ctest starts
# the costliest first, so that on a fresh build (no figures of ctest's own yet)
# no long test is left to run alone at the end. Tests not listed come after.
set(GASECU_TEST_COSTS
  test_layout=152 test_walk=120 test_diagnostics=95 test_live_page=81 test_ecuinfo=79 test_reprogram=75 test_transients=71
  test_savemap=56 test_installation=53 test_lambda=53 test_programming=49 test_app=47 test_diagnostics_page=45
  test_mapfiles=43 test_carburation=42 test_changeover=40 test_offline=37 test_rpm_pages=37 test_sensordb=35
  test_deformation=34 test_obd=26 test_finetuning=21 test_live=21 test_shell=20 test_obd_page=19
  test_xserver_guided=70 test_xserver_guided_part2=70 test_xserver_wm=19 test_xserver=16
  test_mapfiles_pages=17 test_recording=17 test_link_services=15 bench_idle=15 bench_startup=14 test_scripts=13
  bench_programming=12 bench_live_page=12 bench_map_read=10 test_page_recovery=7 test_platform=6 bench_link=5
  test_ident=5 home_test=4 test_params=4 bench_platform=3 fuzz_receive_replay=2 bench_home_look=2)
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
set(GASECU_TEST_SHARDS test_layout=5 test_walk=6 test_diagnostics=3 test_live_page=2 test_ecuinfo=2
  test_reprogram=2 test_transients=2 test_savemap=2 test_installation=2 test_lambda=2 test_programming=2
  test_app=3 test_diagnostics_page=2 test_mapfiles=2 test_carburation=2 test_changeover=2)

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
                 ${CMAKE_SOURCE_DIR}/tests/support/unsynced_writes.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} gasecu_platform GTest::gtest GTest::gmock GTest::gtest_main)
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
