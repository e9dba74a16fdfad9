# Installed as the build tree is laid out: bin/ beside share/gasecu/, where the
# program looks for its shipped data (src/platform/data_folder.cpp). The
# folders are not taken from GNUInstallDirs for that reason.
include(${CMAKE_CURRENT_LIST_DIR}/GasecuBuildInputs.cmake)
set(GASECU_APP_ID invalid.example.gasecu)

install(TARGETS gasecu gasecu-sim RUNTIME DESTINATION bin)
# the pictures' drawing module, found from bin/ as ../lib/gasecu/modules (src/shell/svg_drawing.h)
install(TARGETS gasecu_svg LIBRARY DESTINATION lib/gasecu/modules)
set(_exclude)
foreach(d IN LISTS GASECU_BUILD_INPUT_FOLDERS)
  list(APPEND _exclude PATTERN "${d}" EXCLUDE)
endforeach()
foreach(p IN LISTS GASECU_BUILD_INPUT_PATTERNS)
  list(APPEND _exclude PATTERN "${p}" EXCLUDE)
endforeach()
# The build's share/gasecu: data/ and the databases built from its SQL.
install(DIRECTORY ${GASECU_SHARE_DIR}/ DESTINATION share/gasecu ${_exclude})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${GASECU_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${GASECU_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)

# The release's date, as the AppStream file and the manual pages give it.
string(REGEX MATCH "^([0-9][0-9])/([0-9][0-9])/([0-9][0-9][0-9][0-9])$" _date "${GASECU_BUILD_DATE}")
if(NOT _date)
  message(FATAL_ERROR "GASECU_BUILD_DATE is not DD/MM/YYYY: ${GASECU_BUILD_DATE}")
endif()
set(GASECU_RELEASE_DATE "${CMAKE_MATCH_3}-${CMAKE_MATCH_2}-${CMAKE_MATCH_1}")
# The changelog's newest entry is this version: a new version is told there first.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog _first LIMIT_COUNT 1)
if(NOT _first MATCHES "^gasecu \\(${GASECU_VERSION_TEXT}\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with version ${GASECU_VERSION_TEXT}: add its entry there")
endif()
set(_pkg ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/${GASECU_APP_ID}.metainfo.xml.in ${_pkg}/${GASECU_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_pkg}/${GASECU_APP_ID}.metainfo.xml DESTINATION share/metainfo)
# The manual pages and the changelog compressed as Debian keeps them (gzip -9n:
# no name or time inside, so a rebuild gives the same bytes).
set(_gz)
foreach(f gasecu.1 gasecu-sim.1)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${f}.in ${_pkg}/${f} @ONLY)
  list(APPEND _gz ${f})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${_pkg}/changelog COPYONLY)
list(APPEND _gz changelog)
set(_gz_out)
foreach(f IN LISTS _gz)
  add_custom_command(OUTPUT ${_pkg}/${f}.gz COMMAND gzip -9nkf ${_pkg}/${f} DEPENDS ${_pkg}/${f} VERBATIM)
  list(APPEND _gz_out ${_pkg}/${f}.gz)
endforeach()
add_custom_target(gasecu_packaging ALL DEPENDS ${_gz_out})
install(FILES ${_pkg}/gasecu.1.gz ${_pkg}/gasecu-sim.1.gz DESTINATION share/man/man1)
install(FILES ${_pkg}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/gasecu)

# cpack -G DEB: the Debian package. dpkg-shlibdeps finds the libraries the two
# programs and the drawing module load, with their versions; listed by hand
# are only what they load by name at run time: Qt's SQLite driver and the
# fonts (Qt's SVG and X11 plug-ins come with the libraries found). Not the
# build's -dev packages: tests/install checks the list against what the
# programs load.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gasecu)
set(CPACK_PACKAGE_VERSION "${GASECU_VERSION_TEXT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC tool for gas-injection (LPG/CNG) engine control units")
set(CPACK_PACKAGE_DESCRIPTION "Reads the identity, parameters, live data and fault codes of a gas-injection
ECU over a K-line cable, tunes the installation, runs its calibrations and
programs its maps and software. Comes with a simulated ECU (gasecu-sim) for
trying it without a car.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
string(REPLACE "#" ";" _company "${GASECU_COMPANY}")
list(GET _company 0 _maker)
list(GET _company -1 _mail)
set(CPACK_PACKAGE_VENDOR "${_maker}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${_maker} <${_mail}>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads a plug-in of its own version only.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite (>= ${Qt6_VERSION}), fonts-dejavu-core")
# Qt's own dialog buttons in Italian and Spanish.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
