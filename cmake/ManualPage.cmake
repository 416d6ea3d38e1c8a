# cmake -DGZIP=... -DPAGE=... -DVERSION=... [-DSOURCE=...]
#   [-DHELP2MAN=... -DPROGRAM=... -DDESCRIPTION=...] -P ManualPage.cmake
# Writes PAGE (NAME.1.gz, compressed as Debian installs manual pages): from
# the hand-written roff SOURCE with its @TNV_VERSION@ filled in, or else from
# PROGRAM's --help text with help2man. Without a source, a program that does
# not answer --help gets no page and PAGE is removed. Touches PAGE.stamp either
# way, so that the build does not try again until the program changes.
set(ENV{QT_QPA_PLATFORM} offscreen)  # a GUI program prints its help without a display
get_filename_component(folder ${PAGE} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain ${PAGE})
file(MAKE_DIRECTORY ${folder})
file(REMOVE ${PAGE} ${plain})
if(SOURCE)
  set(TNV_VERSION ${VERSION})
  configure_file(${SOURCE} ${plain} @ONLY)
else()
  execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_QUIET TIMEOUT 30)
  if(rc EQUAL 0 AND NOT text STREQUAL "")
    execute_process(COMMAND ${HELP2MAN} --no-info --version-string=${VERSION} --name=${DESCRIPTION}
      --output=${plain} ${PROGRAM}
      RESULT_VARIABLE rc ERROR_VARIABLE error TIMEOUT 60)
    if(NOT rc EQUAL 0)
      message(WARNING "help2man failed for ${PROGRAM}: ${error}")
      file(REMOVE ${plain})
    endif()
  endif()
endif()
if(EXISTS ${plain})
  # -n: no name or time in the header, so that two builds give the same bytes.
  execute_process(COMMAND ${GZIP} -n -9 -f ${plain} RESULT_VARIABLE rc ERROR_VARIABLE error)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed for ${plain}: ${error}")
  endif()
endif()
file(TOUCH ${PAGE}.stamp)
