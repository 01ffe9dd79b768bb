# Install rules beyond the two programs (which install(TARGETS) in the main
# CMakeLists.txt puts into bin): the setup command, the site files that
# every site needs beside its pages, and the manual page.
#
#   <prefix>/bin/zrp-setup
#   <prefix>/share/zrp/site/DATA/...   style sheet, logo, medal icons, LEVELSHOTS/
#   <prefix>/share/zrp/site/DOCS/...   the documentation page for players
#   <prefix>/share/man/man1/zrp.1, zrp-dos.1 (which includes zrp.1), zrp-setup.1
#   <prefix>/share/man/man5/zrp-store.5
#
# zrp-setup finds the site files as ../share/zrp/site from its own folder, so
# the data folder must stay share/ (the default) for it to work unaided;
# with another one, set ZRP_SITE_DIR when running it.
include(GNUInstallDirs)

install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/zrp-setup
  DESTINATION ${CMAKE_INSTALL_BINDIR})

# Only the files that a site uses; draw.sh, which drew the pictures, stays
# in the source tree.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/site/DATA ${PROJECT_SOURCE_DIR}/site/DOCS
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zrp/site)

install(FILES ${PROJECT_SOURCE_DIR}/doc/zrp.1 ${PROJECT_SOURCE_DIR}/doc/zrp-dos.1
  ${PROJECT_SOURCE_DIR}/doc/zrp-setup.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/doc/zrp-store.5
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
