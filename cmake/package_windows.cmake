# Lays out the Windows zip (run by the target package-windows with -P):
#
#   zrp-<version>-windows/
#     zrp.exe              the program (the DOS build's rules)
#     zrp-setup.cmd        makes a working folder from TEMPLATE
#     README-WINDOWS.TXT   for Windows admins
#     MANUAL.HTM           the manual page as HTML (ZRP-SETUP.HTM, ZRP-STORE.HTM: the
#                          pages of the setup and of the store)
#     TEMPLATE/            zrp.cfg (CR LF), DB, www/LOGS, www/DATA, www/DOCS (as zrp-setup --dos makes them)
#
# Text files get CR LF line ends. Inputs: SOURCE, STAGE, ZIP, PROGRAM and
# MANDOC or GROFF (either may be empty; one must be there).
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(COPY ${PROGRAM} DESTINATION ${STAGE})

function(copy_crlf from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()
copy_crlf(${SOURCE}/scripts/zrp-setup.cmd ${STAGE}/zrp-setup.cmd)
copy_crlf(${SOURCE}/doc/README-WINDOWS.txt ${STAGE}/README-WINDOWS.TXT)

# The working folder as zrp-setup --dos makes it.
execute_process(
  COMMAND env ZRP_SITE_DIR=${SOURCE}/site bash ${SOURCE}/scripts/zrp-setup --dos ${STAGE}/TEMPLATE
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zrp-setup --dos failed")
endif()

# The manual pages as HTML: zrp's (with zrp-dos), zrp-setup's and the
# store's.
foreach(page zrp.1:MANUAL.HTM zrp-setup.1:ZRP-SETUP.HTM zrp-store.5:ZRP-STORE.HTM)
  string(REPLACE ":" ";" parts ${page})
  list(GET parts 0 source)
  list(GET parts 1 target)
  if(MANDOC)
    execute_process(COMMAND ${MANDOC} -T html ${SOURCE}/doc/${source}
      OUTPUT_VARIABLE manual RESULT_VARIABLE status)
  elseif(GROFF)
    execute_process(COMMAND ${GROFF} -Thtml -man ${SOURCE}/doc/${source}
      OUTPUT_VARIABLE manual RESULT_VARIABLE status)
  else()
    message(FATAL_ERROR "the manual needs mandoc or groff (apt-get install mandoc)")
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${source} could not be made into HTML")
  endif()
  file(WRITE ${STAGE}/${target} "${manual}")
endforeach()

get_filename_component(top ${STAGE} NAME)
get_filename_component(parent ${STAGE} DIRECTORY)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip -- ${top}
  WORKING_DIRECTORY ${parent} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the zip could not be made")
endif()
message(STATUS "made ${ZIP}")
