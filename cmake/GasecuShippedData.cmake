# cmake -DSOURCE=<data folder> -DTARGET=<share/gasecu> -P GasecuShippedData.cmake
# Copies the shipped data the program reads into the build's share/gasecu. The
# build's own inputs stay behind: the SQL the databases are built from and the
# script that drew the pictures. A copy an older build left there goes too.
foreach(v SOURCE TARGET)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "GasecuShippedData.cmake needs -D${v}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/GasecuBuildInputs.cmake)
file(MAKE_DIRECTORY ${TARGET})
set(_exclude)
foreach(d IN LISTS GASECU_BUILD_INPUT_FOLDERS)
  list(APPEND _exclude PATTERN "${d}" EXCLUDE)
  file(REMOVE_RECURSE ${TARGET}/${d})
endforeach()
foreach(p IN LISTS GASECU_BUILD_INPUT_PATTERNS)
  list(APPEND _exclude PATTERN "${p}" EXCLUDE)
  file(GLOB_RECURSE _stale ${TARGET}/${p})
  if(_stale)
    file(REMOVE ${_stale})
  endif()
endforeach()
file(COPY ${SOURCE}/ DESTINATION ${TARGET} ${_exclude})
