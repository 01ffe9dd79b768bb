# The Windows build (see cmake/mingw-w64-x86_64.cmake): zrp.exe with the DOS
# build's rules, static so that it needs no DLL beyond what Windows ships;
# the tests of the Windows platform layer (zrp_windows_tests.exe, run under
# Wine by ctest); and the target package-windows, the zip for Windows admins.
set(ZRP_WINDOWS_DEFINITIONS ZRP_DOS_BUILD=1 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
set(ZRP_WINDOWS_LINK -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)

# SQLite for Windows: the one-file form that scripts/windows-sqlite.sh makes
# from Debian's source package, compiled here (the target SQLite::SQLite3,
# as find_package gives it on Linux). Without it the Windows build has no SQLite.
set(ZRP_SQLITE_AMALGAMATION "" CACHE PATH "Folder with sqlite3.c and sqlite3.h for the Windows build")
if(ZRP_SQLITE_AMALGAMATION)
  enable_language(C)
  add_library(zrp_sqlite3 STATIC ${ZRP_SQLITE_AMALGAMATION}/sqlite3.c)
  target_include_directories(zrp_sqlite3 SYSTEM PUBLIC ${ZRP_SQLITE_AMALGAMATION})
  target_compile_definitions(zrp_sqlite3 PRIVATE SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
  target_compile_options(zrp_sqlite3 PRIVATE -w -Wno-error)
  add_library(SQLite::SQLite3 ALIAS zrp_sqlite3)
endif()
# The store (src/store, SQLDATABASE=TRUE) is part of every build.
if(NOT TARGET SQLite::SQLite3)
  message(FATAL_ERROR "The Windows build needs SQLite for the store: set ZRP_SQLITE_AMALGAMATION "
                      "to the folder that scripts/windows-sqlite.sh makes")
endif()

add_library(zrp_core STATIC ${ZRP_CORE_SOURCES} ${PROJECT_SOURCE_DIR}/src/store/pg_db_none.cc)
target_include_directories(zrp_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(zrp_core PUBLIC ${ZRP_WINDOWS_DEFINITIONS})
if(TARGET SQLite::SQLite3)
  target_link_libraries(zrp_core PUBLIC SQLite::SQLite3)
endif()
add_executable(zrp ${PROJECT_SOURCE_DIR}/src/main.cc)
target_link_libraries(zrp PRIVATE zrp_core)
target_link_options(zrp PRIVATE ${ZRP_WINDOWS_LINK})

# GoogleTest from the sources that Debian's libgtest-dev ships, built here
# with the cross compiler.
set(ZRP_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
if(ZRP_TESTS AND EXISTS ${ZRP_GTEST_SOURCE}/CMakeLists.txt)
  enable_testing()
  add_subdirectory(${ZRP_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  target_compile_options(gtest PRIVATE -Wno-error)
  target_compile_options(gtest_main PRIVATE -Wno-error)
  file(GLOB ZRP_WINDOWS_TEST_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/platform/windows/*_test.cc
    ${PROJECT_SOURCE_DIR}/src/platform/windows_names_test.cc)
  if(NOT TARGET SQLite::SQLite3)
    list(FILTER ZRP_WINDOWS_TEST_SOURCES EXCLUDE REGEX "/sqlite_on_windows_test\\.cc$")
  endif()
  add_executable(zrp_windows_tests ${ZRP_WINDOWS_TEST_SOURCES})
  target_link_libraries(zrp_windows_tests PRIVATE zrp_core gtest gtest_main
    $<TARGET_NAME_IF_EXISTS:SQLite::SQLite3>)
  target_link_options(zrp_windows_tests PRIVATE ${ZRP_WINDOWS_LINK})
  # The source tree as Wine shows it (drive Z: is the root of the host).
  target_compile_definitions(zrp_windows_tests PRIVATE
    ZRP_SOURCE_DIR_FOR_WINDOWS="Z:${PROJECT_SOURCE_DIR}")
  # Each run gets its own folder; the tests work in it.
  add_test(NAME windows COMMAND zrp_windows_tests)
  set_tests_properties(windows PROPERTIES ENVIRONMENT "WINEDEBUG=-all")
endif()

# The zip: zrp.exe, zrp-setup.cmd, the site files, the settings file that
# zrp-setup.cmd puts into a working folder, the README for Windows admins
# and the manual as HTML.
find_program(ZRP_MANDOC mandoc)
find_program(ZRP_GROFF groff)
set(ZRP_PACKAGE_NAME zrp-${PROJECT_VERSION}-windows)
set(ZRP_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package/${ZRP_PACKAGE_NAME})
add_custom_target(package-windows
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE=${PROJECT_SOURCE_DIR}
    -DSTAGE=${ZRP_PACKAGE_DIR}
    -DZIP=${CMAKE_BINARY_DIR}/${ZRP_PACKAGE_NAME}.zip
    -DPROGRAM=$<TARGET_FILE:zrp>
    -DMANDOC=${ZRP_MANDOC}
    -DGROFF=${ZRP_GROFF}
    -P ${PROJECT_SOURCE_DIR}/cmake/package_windows.cmake
  DEPENDS zrp
  COMMENT "Making ${ZRP_PACKAGE_NAME}.zip"
  VERBATIM)
