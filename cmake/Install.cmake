# Installation (GNUInstallDirs) and the Debian package (`cpack -G DEB`).
# Included last, so that every program target exists.

set(tnv_installed_programs "")
foreach(program tnv tnvreg HolderScan TnvUacHelper TnvConfig)
  if(TARGET ${program})
    list(APPEND tnv_installed_programs ${program})
  endif()
endforeach()
install(TARGETS ${tnv_installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The helper's message texts: on Windows the resource DLL beside the helper,
# on Linux the string table in the data folder, where the helper looks when
# no table lies beside it.
if(WIN32)
  if(TARGET TarnvellShim)
    install(FILES $<TARGET_FILE:TarnvellShim> DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
else()
  install(FILES ${PROJECT_SOURCE_DIR}/uachelper/TarnvellShim.dll.strings DESTINATION ${TNV_INSTALL_DATA_DIR})
endif()

# Manual pages, gzipped as Debian installs them: tnv's is written by hand
# (docs/tnv.1), the others are made by help2man from each program's --help
# text at build time. A program without a page of its own that does not
# answer --help (with exit status 0) gets none.
find_program(TNV_HELP2MAN help2man)
find_program(TNV_GZIP gzip)
set(tnv_page_source_tnv ${PROJECT_SOURCE_DIR}/docs/tnv.1)
if(TNV_GZIP AND NOT CMAKE_CROSSCOMPILING)
  set(tnv_page_name_tnvreg "read and change the settings store of Tarnvell")
  set(tnv_page_name_HolderScan "list the processes that hold the Tarnvell shell extension module")
  set(tnv_page_name_TnvUacHelper "run the link commands of an argument file with the rights they need")
  set(tnv_page_name_TnvConfig "change the settings of Tarnvell")
  set(stamps "")
  foreach(program ${tnv_installed_programs})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    if(DEFINED tnv_page_source_${program})
      set(from -DSOURCE=${tnv_page_source_${program}})
      set(depends ${tnv_page_source_${program}})
    elseif(TNV_HELP2MAN)
      set(from -DHELP2MAN=${TNV_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${program}>
        "-DDESCRIPTION=${tnv_page_name_${program}}")
      set(depends ${program})
    else()
      continue()
    endif()
    add_custom_command(OUTPUT ${page}.stamp
      COMMAND ${CMAKE_COMMAND} -DGZIP=${TNV_GZIP} -DPAGE=${page} -DVERSION=${PROJECT_VERSION} ${from}
        -P ${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake
      DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake
      COMMENT "Manual page of ${program}" VERBATIM)
    list(APPEND stamps ${page}.stamp)
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${stamps})
endif()

# The package's copyright file, where Debian policy wants it.
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnvell)
endif()

# The package: the installed files under /usr, its dependencies found from
# the programs' shared libraries (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME tarnvell)
set(CPACK_PACKAGE_VENDOR Tarnvell)
set(CPACK_PACKAGE_CONTACT "Tarnvell maintainers <maintainers@tarnvell.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hard links, junctions, symbolic links and link-preserving tree copies")
# One string: set() joins several with ";", which then stood in the text.
set(CPACK_PACKAGE_DESCRIPTION "Tarnvell creates hard links, junctions, symbolic links and mount points, and \
copies, mirrors and backs up directory trees keeping every hard-link group \
and re-aiming links.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# TnvConfig's Chinese, Japanese and Korean texts need a font that has their
# characters; without one they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
include(CPack)
