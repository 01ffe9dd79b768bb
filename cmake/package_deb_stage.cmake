# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of the Debian
# package, before they are packed: what Debian wants beyond the install
# rules. The staged tree is CPACK_TEMPORARY_INSTALL_DIRECTORY plus the prefix.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(NOT EXISTS ${root}/usr/bin/zrp)
  # CPack versions differ in where the tree is: below a folder of its own.
  file(GLOB_RECURSE found LIST_DIRECTORIES false ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/usr/bin/zrp)
  list(GET found 0 program)
  get_filename_component(root ${program} DIRECTORY)
  get_filename_component(root ${root}/../.. ABSOLUTE)
endif()
set(usr ${root}/usr)
set(doc ${usr}/share/doc/zrp)

find_program(GZIP gzip REQUIRED)
# Manual pages and the changelog compressed with gzip -9n (no name, no time
# stamp in the header), as Debian's policy asks.
file(GLOB pages ${usr}/share/man/man*/*)
foreach(page IN LISTS pages)
  execute_process(COMMAND ${GZIP} -9nf ${page} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()

file(MAKE_DIRECTORY ${doc})
file(COPY ${CPACK_ZRP_SOURCE}/packaging/copyright DESTINATION ${doc})
file(COPY ${CPACK_ZRP_BINARY}/packaging/changelog DESTINATION ${doc})
execute_process(COMMAND ${GZIP} -9nf ${doc}/changelog RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip changelog failed")
endif()

# The units, where Debian 12 keeps those of packages.
file(MAKE_DIRECTORY ${root}/lib/systemd/system)
foreach(unit zrp-watch@.service zrp@.service zrp@.timer)
  file(COPY ${CPACK_ZRP_SOURCE}/packaging/${unit} DESTINATION ${root}/lib/systemd/system)
endforeach()

# Every file readable by all, programs executable, nothing else.
file(GLOB_RECURSE files LIST_DIRECTORIES false ${root}/*)
foreach(f IN LISTS files)
  if(f MATCHES "/usr/bin/")
    file(CHMOD ${f} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${f} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
