# cmake -DHELP2MAN=... -DPROGRAM=... -DPAGE=... -DVERSION=... -DDESCRIPTION=...
#   -P ManualPage.cmake
# Writes PAGE from PROGRAM's --help text with help2man, or removes it when the
# program does not answer --help. Touches PAGE.stamp either way, so that the
# build does not try again until the program changes.
set(ENV{QT_QPA_PLATFORM} offscreen)  # a GUI program prints its help without a display
get_filename_component(folder ${PAGE} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(REMOVE ${PAGE})
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_QUIET TIMEOUT 30)
if(rc EQUAL 0 AND NOT text STREQUAL "")
  execute_process(COMMAND ${HELP2MAN} --no-info --version-string=${VERSION} --name=${DESCRIPTION}
    --output=${PAGE} ${PROGRAM}
    RESULT_VARIABLE rc ERROR_VARIABLE error TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(WARNING "help2man failed for ${PROGRAM}: ${error}")
    file(REMOVE ${PAGE})
  endif()
endif()
file(TOUCH ${PAGE}.stamp)
