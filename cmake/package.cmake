# Installs Riddlehall as a Linux program (the executable, its menu entry, icons, manual page and
# package documents) and makes the Debian package with CPack:
#   cmake --build <build> --target package   ->   <build>/riddlehall_<version>_<arch>.deb
# The package has no maintainer scripts: what it installs is all it removes, and the user's rooms,
# settings and files stay where they are.
include(GNUInstallDirs)

set(RIDDLEHALL_PACKAGE_MAINTAINER "Orvalim <riddlehall@orvalim.com>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")
set(linux_dir ${CMAKE_SOURCE_DIR}/packaging/linux)
set(docs_dir ${CMAKE_BINARY_DIR}/packaging)

# The changelog and the manual page ship compressed as Debian wants them: gzip at its best
# compression and without a name or time in the header, so the same sources give the same bytes.
find_program(GZIP gzip REQUIRED)
configure_file(${linux_dir}/changelog.in ${docs_dir}/changelog @ONLY)
add_custom_command(
  OUTPUT ${docs_dir}/changelog.gz ${docs_dir}/riddlehall.1.gz
  COMMAND ${GZIP} -9nc ${docs_dir}/changelog > ${docs_dir}/changelog.gz
  COMMAND ${GZIP} -9nc ${linux_dir}/riddlehall.1 > ${docs_dir}/riddlehall.1.gz
  DEPENDS ${docs_dir}/changelog ${linux_dir}/riddlehall.1
  COMMENT "Compressing the changelog and the manual page"
  VERBATIM)
add_custom_target(linux_docs ALL DEPENDS ${docs_dir}/changelog.gz ${docs_dir}/riddlehall.1.gz)

install(TARGETS riddlehall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${linux_dir}/riddlehall.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${linux_dir}/icons/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME riddlehall.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/assets/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME riddlehall.svg)
install(FILES ${docs_dir}/riddlehall.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${linux_dir}/copyright ${docs_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/riddlehall)

# --- the Debian package ----------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME riddlehall)
set(CPACK_PACKAGE_VENDOR Orvalim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${RIDDLEHALL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://orvalim.com)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hebrew escape-room kit maker")
# The long description; CPack puts the summary line before it and indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Riddlehall turns an escape-room game written in Hebrew into a ready kit. An
organizer (a teacher, a parent, a youth leader) writes the room: its story, up
to 20 puzzle stations and a secret final word. Riddlehall gives back a
printable kit with the organizer's guide, puzzle pages, key cards, hint cards
and a diploma (printed or saved as PDF), the same kit as a Word document, an
on-screen game, a game file to send to players, room files to share, and a
library of saved rooms.

The program shows its pages in a browser window of its own (Chromium, Google
Chrome or Microsoft Edge) from a private web server on the loopback address,
and sends nothing anywhere. Everything it shows is Hebrew, right to left.")
# The shared libraries come from dpkg-shlibdeps; the rest is what the pages need at run time: a
# browser the program can start (it looks for these by name on PATH; chromium-browser is Ubuntu's
# name for Chromium), the Hebrew and emoji fonts the kit is drawn with, and xdg-open for the files
# and folders it opens.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "chromium | chromium-browser | google-chrome-stable | microsoft-edge-stable, culmus, fonts-noto-color-emoji, xdg-utils")
include(CPack)
