# Two precompiled headers, each built once and reused by every target: the Qt
# and standard headers (cmake/pch/qt.h) for the program's libraries, programs
# and benchmarks, and those with gtest and gmock (cmake/pch/test.h) for tests/.
# A reused header must be compiled with the same language options as its users,
# so the donors and the users are all position-independent, and the donors
# carry no Qt module macros (a user's own come from its command line).
set(_qt_includes
  $<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)

function(_gasecu_pch_donor name header)
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
  target_include_directories(${name} SYSTEM PRIVATE ${_qt_includes})
  target_compile_features(${name} PRIVATE cxx_std_20)
  target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/${header})
endfunction()
_gasecu_pch_donor(gasecu_pch_qt qt.h)
_gasecu_pch_donor(gasecu_pch_test test.h)
target_link_libraries(gasecu_pch_test PRIVATE GTest::gtest GTest::gmock)

# Every compiled target under dir reuses one of the two.
function(_gasecu_pch_reuse dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(own OR reused)
      continue()
    endif()
    # the fuzz targets, though under tests/, use no gtest
    string(FIND "${dir}/" "${CMAKE_SOURCE_DIR}/tests/" in_tests)
    string(FIND "${dir}/" "${CMAKE_SOURCE_DIR}/tests/fuzz/" in_fuzz)
    if(in_tests EQUAL 0 AND NOT in_fuzz EQUAL 0)
      set(donor gasecu_pch_test)
    else()
      set(donor gasecu_pch_qt)
    endif()
    set_target_properties(${t} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${t} SYSTEM PRIVATE ${_qt_includes})
    target_precompile_headers(${t} REUSE_FROM ${donor})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    _gasecu_pch_reuse(${d})
  endforeach()
endfunction()
_gasecu_pch_reuse(${CMAKE_SOURCE_DIR})
