# gasecu_test(<name> SOURCES ... LIBS ...): one test executable, registered with CTest.
# Tests run offscreen and in a throw-away data folder, never the user's own.
function(gasecu_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  # run by hand without the variables below, a test says which is missing and stops
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/required_environment.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GASECU_SOURCE_DIR=${CMAKE_SOURCE_DIR};GASECU_DATA_DIR=${CMAKE_SOURCE_DIR}/data;ASAN_OPTIONS=detect_leaks=0"
    TIMEOUT 300)
endfunction()
