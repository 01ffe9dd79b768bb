# The Debian package: "cmake --build build --target package-deb" makes
# build/zrp_<version>_amd64.deb with CPack from the install rules (the
# programs, zrp-setup, the manual pages, the site files) and, for the
# package only, the systemd units, the user zrp that they run as, the
# copyright file and the changelog, laid out as Debian wants them (manual
# pages and changelog compressed; see cmake/package_deb_stage.cmake).
set(ZRP_DEB_MAINTAINER "zrp developers <zrp@example.org>")
string(TIMESTAMP ZRP_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
  ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zrp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZRP_DEB_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds libc6, libstdc++6, libgcc-s1 and libsqlite3-0;
# the package's postinst needs adduser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "statistics site from a Quake III Arena server log
zrp reads the log that a game server writes and turns it into a static
HTML statistics site: a page per game, per player, the chat, an index
and overall totals, with a games database and an SQLite store that keep
every game. zrp-setup makes a working folder, and the systemd units
zrp-watch@ and zrp@ (with its timer) run zrp in one.")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_deb_stage.cmake)
# Read back by the staging script (CPack passes every CPACK_ variable).
set(CPACK_ZRP_SOURCE ${PROJECT_SOURCE_DIR})
set(CPACK_ZRP_BINARY ${CMAKE_BINARY_DIR})
include(CPack)

add_custom_target(package-deb
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS zrp zrp-dos
  COMMENT "Making zrp_${PROJECT_VERSION}_amd64.deb"
  VERBATIM)
