# Installing and packaging: `cmake --install build --prefix P` lays the game out the way the
# file-system hierarchy expects, and `cpack` (scripts/package) turns that into a .deb.
include(GNUInstallDirs)

# TOVRIN_APP_ID and the icons come from tools/icon.cmake.
set(TOVRIN_DATA_DEST ${CMAKE_INSTALL_DATADIR}/tovrin)

# The game finds P/share/tovrin from the folder of its executable, so a moved install works.
file(RELATIVE_PATH TOVRIN_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/tovrin)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/engine/platform/Paths.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS TOVRIN_INSTALL_DATA_FROM_BIN="${TOVRIN_DATA_FROM_BIN}")

install(TARGETS tovrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Whatever the generators put into <build>/generated (voice packs, baked light maps, ...)
# ships as it is; the folder always exists so an install is always recognised as one.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
install(DIRECTORY ${CMAKE_BINARY_DIR}/generated DESTINATION ${TOVRIN_DATA_DEST})
if(EXISTS ${CMAKE_SOURCE_DIR}/resources)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources DESTINATION ${TOVRIN_DATA_DEST})
endif()

# Desktop integration: menu entry, icons, software-centre data, manual page.
configure_file(${CMAKE_SOURCE_DIR}/packaging/${TOVRIN_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${TOVRIN_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/tovrin.6 ${CMAKE_BINARY_DIR}/packaging/tovrin.6 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/tovrin.6.gz
  COMMAND gzip -9 -n -f -k ${CMAKE_BINARY_DIR}/packaging/tovrin.6
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/tovrin.6
  COMMENT "Compressing the manual page")
add_custom_target(tovrin_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/tovrin.6.gz)

install(FILES packaging/${TOVRIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TOVRIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${TOVRIN_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tovrin.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovrin)

# The Debian package. Its Depends are what the binary links (found by dpkg-shlibdeps) plus
# the files it opens at run time: the fonts and espeak-ng's voices.
set(TOVRIN_PACKAGE_MAINTAINER "The Tovrin developers <tovrin@localhost>" CACHE STRING
  "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tovrin developers")
set(CPACK_PACKAGE_CONTACT ${TOVRIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "driving-lesson game: teach your little sister to drive")
# CPack puts the summary above this text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "You sit in the passenger seat and your younger sister drives. Give her short
commands (go, stop, little left, u-turn, in English or Chinese) by tapping
phrase cards, by typing or by holding the talk button; she answers aloud and
the car obeys. Ten lessons, free drive, a garage of cars and sisters, a
wardrobe, music and a car radio, and a second lesson game built from simple
shapes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-dejavu-core, espeak-ng-data")
# Speech recognition and its English model: needed once the game links pocketsphinx
# (dpkg-shlibdeps then lists the library itself), welcome before that.
if(POCKETSPHINX_FOUND OR POCKETSPHINX_LIBRARY OR TARGET PkgConfig::POCKETSPHINX)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", pocketsphinx-en-us")
else()
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpocketsphinx3, pocketsphinx-en-us")
endif()
include(CPack)

# Checks of the installed game and of the package (tests/install/).
add_test(NAME InstalledGame
  COMMAND ${CMAKE_SOURCE_DIR}/tests/install/installed-game.sh ${CMAKE_BINARY_DIR} ${TOVRIN_APP_ID})
add_test(NAME DebianPackage
  COMMAND ${CMAKE_SOURCE_DIR}/tests/install/debian-package.sh ${CMAKE_BINARY_DIR} ${TOVRIN_APP_ID})
# Both hide the build's generated content or install from it: no other test may run meanwhile.
set_tests_properties(InstalledGame DebianPackage PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
