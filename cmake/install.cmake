# Installs Brindle like a desktop program (cmake --install) and packages it (cpack -G DEB).
include(GNUInstallDirs)

set(BRINDLE_MAINTAINER "Brindle developers <brindle@example.org>"
    CACHE STRING "Maintainer of the Debian package, as: Name <address>")
# The software centres' entry (AppStream): its id, the project's home page and the address
# of the screenshot there, which a software centre shows.
set(BRINDLE_APPSTREAM_ID "org.example.brindle"
    CACHE STRING "AppStream component id, a reverse domain name")
set(BRINDLE_HOMEPAGE "https://brindle.example.org/" CACHE STRING "The project's home page")
set(BRINDLE_SCREENSHOT_URL "${BRINDLE_HOMEPAGE}screenshot.png"
    CACHE STRING "Where docs/screenshot.png is published")

set(BRINDLE_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(BRINDLE_PACKAGING_OUT ${CMAKE_CURRENT_BINARY_DIR}/packaging)
set(BRINDLE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/brindle)
set(BRINDLE_LAUNCHER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/brindle)
set(BRINDLE_EXAMPLE_DIR ${CMAKE_INSTALL_DATADIR}/brindle/example)
# Folders the install creates are 0755 whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Manual pages and the changelog are installed gzipped, without a time stamp.
find_program(BRINDLE_GZIP gzip REQUIRED)
configure_file(${BRINDLE_PACKAGING_DIR}/changelog.in ${BRINDLE_PACKAGING_OUT}/changelog @ONLY)
set(BRINDLE_GZIPPED)
foreach(source ${BRINDLE_PACKAGING_DIR}/brindle.1 ${BRINDLE_PACKAGING_DIR}/brindle-cli.1
        ${BRINDLE_PACKAGING_OUT}/changelog)
  cmake_path(GET source FILENAME name)
  set(gzipped ${BRINDLE_PACKAGING_OUT}/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${BRINDLE_GZIP} -9 -n -c ${source} > ${gzipped}
    DEPENDS ${source} VERBATIM)
  list(APPEND BRINDLE_GZIPPED ${gzipped})
endforeach()
add_custom_target(brindle_packaging_files ALL DEPENDS ${BRINDLE_GZIPPED})

# The metainfo names the screenshot with its size, read from the PNG's IHDR chunk.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/docs/screenshot.png BRINDLE_SCREENSHOT_IHDR
     OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${BRINDLE_SCREENSHOT_IHDR}" 0 8 width)
string(SUBSTRING "${BRINDLE_SCREENSHOT_IHDR}" 8 8 height)
math(EXPR BRINDLE_SCREENSHOT_WIDTH "0x${width}")
math(EXPR BRINDLE_SCREENSHOT_HEIGHT "0x${height}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/docs/screenshot.png)
set(BRINDLE_METAINFO ${BRINDLE_PACKAGING_OUT}/${BRINDLE_APPSTREAM_ID}.metainfo.xml)
configure_file(${BRINDLE_PACKAGING_DIR}/brindle.metainfo.xml.in ${BRINDLE_METAINFO} @ONLY)

install(TARGETS brindle brindle-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brindle-launcher RUNTIME DESTINATION ${BRINDLE_LAUNCHER_DIR})
foreach(size 16 24 32 48)
  install(FILES resources/icons/brindle-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME brindle.png)
endforeach()
install(FILES ${BRINDLE_PACKAGING_OUT}/brindle.1.gz ${BRINDLE_PACKAGING_OUT}/brindle-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The README as installed: its links lead to what is installed beside it, the licence to the
# copyright file, which holds its text.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/README.md BRINDLE_README)
string(REPLACE "](LICENSE)" "](copyright)" BRINDLE_README "${BRINDLE_README}")
file(WRITE ${BRINDLE_PACKAGING_OUT}/README.md "${BRINDLE_README}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
install(FILES ${BRINDLE_PACKAGING_OUT}/README.md ${BRINDLE_PACKAGING_DIR}/copyright
  ${BRINDLE_PACKAGING_OUT}/changelog.gz DESTINATION ${BRINDLE_DOC_DIR})
install(FILES docs/screenshot.png docs/design.md docs/performance.md
  DESTINATION ${BRINDLE_DOC_DIR}/docs)
install(FILES ${BRINDLE_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The sample project: only what the editor reads. The art sources feed tools/make_art.py,
# which is not installed.
install(FILES example/ding.wav example/data.ini DESTINATION ${BRINDLE_EXAMPLE_DIR})
install(FILES example/tiles/tiles.bmp DESTINATION ${BRINDLE_EXAMPLE_DIR}/tiles)
# The list of the sample's tiles, where the README names it.
install(FILES example/tiles/art/README.md DESTINATION ${BRINDLE_EXAMPLE_DIR}/tiles/art)
install(FILES example/map/village.map DESTINATION ${BRINDLE_EXAMPLE_DIR}/map)
# The z80 unpacker of packed maps, for the game's sources.
install(FILES z80/unzx0.asm DESTINATION ${CMAKE_INSTALL_DATADIR}/brindle/z80)
# The desktop entry names the launcher by its absolute path, known only at install time.
install(CODE "set(BRINDLE_DESKTOP_IN \"${BRINDLE_PACKAGING_DIR}/brindle.desktop.in\")
  set(BRINDLE_LAUNCHER_DIR \"${BRINDLE_LAUNCHER_DIR}\")
  set(BRINDLE_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(SCRIPT cmake/install_desktop_entry.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindle)
set(CPACK_PACKAGE_VENDOR "The Brindle developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tile map editor for a z80 role-playing game")
# Lines of the extended description stay under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Brindle paints maps of 8x8 tiles taken from a tileset bitmap, saves them in"
  "its own .map format, exports them as z80 assembler data (.db lines) for the"
  "game's sources and takes PNG screenshots of them. brindle-cli does the same"
  "file operations without a window, for build scripts. A sample project is"
  "included.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRINDLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(BRINDLE_TESTS)
  set(tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  add_test(NAME install.prefix
    COMMAND bash ${tests}/install_test.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
  add_test(NAME install.debian_package
    COMMAND bash ${tests}/deb_test.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
  add_test(NAME install.launcher
    COMMAND bash ${tests}/launcher_test.sh $<TARGET_FILE:brindle-launcher>)
  # Both run the build tree's install script, which writes install_manifest.txt.
  set_tests_properties(install.prefix install.debian_package PROPERTIES RESOURCE_LOCK brindle_install)
  set_tests_properties(install.debian_package install.prefix PROPERTIES TIMEOUT 120)
  set_tests_properties(install.launcher PROPERTIES TIMEOUT 60)
endif()
