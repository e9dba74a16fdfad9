# Installed as the build tree is laid out: bin/ beside share/gasecu/, where the
# program looks for its shipped data (src/platform/data_folder.cpp). The
# folders are not taken from GNUInstallDirs for that reason.
include(${CMAKE_CURRENT_LIST_DIR}/GasecuBuildInputs.cmake)
set(GASECU_APP_ID invalid.example.gasecu)

install(TARGETS gasecu gasecu-sim RUNTIME DESTINATION bin)
# the pictures' drawing module, found from bin/ as ../lib/gasecu (src/shell/svg_drawing.h)
install(TARGETS gasecu_svg LIBRARY DESTINATION lib/gasecu)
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
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${GASECU_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${GASECU_APP_ID}.svg DESTINATION share/icons/hicolor/scalable/apps)

# cpack -G DEB: the Debian package. Its dependencies are the run-time
# libraries the two programs load and the plug-ins Qt loads for them (the
# SQLite driver; the SVG picture reader comes with libqt6svg6), not the build's
# -dev packages. tests/install checks them against what the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gasecu)
set(CPACK_PACKAGE_VERSION "${GASECU_VERSION_MAJOR}.${GASECU_VERSION_MINOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC tool for gas-injection (LPG/CNG) engine control units")
set(CPACK_PACKAGE_DESCRIPTION "Reads the identity, parameters, live data and fault codes of a gas-injection ECU over a K-line cable, tunes the installation, runs its calibrations and programs its maps and software. Comes with a simulated ECU (gasecu-sim) for trying it without a car.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
string(REPLACE "#" ";" _company "${GASECU_COMPANY}")
list(GET _company 0 _maker)
list(GET _company -1 _mail)
set(CPACK_PACKAGE_VENDOR "${_maker}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${_maker} <${_mail}>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, libqt6serialport6, libqt6sql6, libqt6sql6-sqlite, libqt6printsupport6, libqt6svg6, libqcustomplot2.1-qt6, libfontconfig1, libfreetype6, libxcb1, libglx0, libopengl0, fonts-dejavu-core")
# Qt's own dialog buttons in Italian and Spanish.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
