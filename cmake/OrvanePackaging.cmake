# Installation and the Debian packages (CPack): "orvane" (the application, orvane-scan,
# the setup modules, the emergency upgrade program, the shipped model list, the menu
# entry, icons, AppStream metainfo and manual pages) and "orvane-devsim" (the device
# simulator, for trying Orvane without cameras).
#
# The application finds its setup modules and "update" in its own folder, read from
# /proc/self/exe. They all live in a private folder, lib/orvane; bin/orvane is a
# symbolic link to the program there, so the folder it finds is that one.
include(GNUInstallDirs)

set(ORVANE_PRIVATE_DIR "lib/orvane")
set(ORVANE_DATA_DIR "${CMAKE_INSTALL_DATADIR}/orvane")

if(TARGET orvane)
  install(TARGETS orvane orvane-update RUNTIME DESTINATION ${ORVANE_PRIVATE_DIR} COMPONENT orvane)
  install(TARGETS orvane_setup_tormodel orvane_setup_vekmodel orvane_setup_lunmodel orvane_setup_quenmodel
                  orvane_setup_carvell
          LIBRARY DESTINATION ${ORVANE_PRIVATE_DIR} COMPONENT orvane)
  # Links made at install time (under DESTDIR, as CPack installs): bin/orvane and the
  # shipped model list beside the program, where the first start looks for it.
  install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(MAKE_DIRECTORY \"\${root}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"../${ORVANE_PRIVATE_DIR}/orvane\" \"\${root}/${CMAKE_INSTALL_BINDIR}/orvane\" SYMBOLIC)
    file(CREATE_LINK \"../../${ORVANE_DATA_DIR}/ModelList.xml\" \"\${root}/${ORVANE_PRIVATE_DIR}/ModelList.xml\" SYMBOLIC)
  " COMPONENT orvane)
  install(FILES "${ORVANE_SOURCE_DIR}/data/org.orvane.Orvane.desktop"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT orvane)
  configure_file("${ORVANE_SOURCE_DIR}/data/org.orvane.Orvane.metainfo.xml"
                 "${CMAKE_BINARY_DIR}/data/org.orvane.Orvane.metainfo.xml" @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/data/org.orvane.Orvane.metainfo.xml"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT orvane)
  install(FILES "${ORVANE_SOURCE_DIR}/data/icons/org.orvane.Orvane.svg"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT orvane)
  foreach(size 16 32 48 64 128 256)
    install(FILES "${ORVANE_SOURCE_DIR}/data/icons/orvane-${size}.png"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME org.orvane.Orvane.png COMPONENT orvane)
  endforeach()
endif()
install(FILES "${ORVANE_SOURCE_DIR}/data/ModelList.xml" DESTINATION ${ORVANE_DATA_DIR} COMPONENT orvane)
# The user's guide with its pictures.
install(FILES "${ORVANE_SOURCE_DIR}/docs/user-guide.md" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane COMPONENT orvane)
install(DIRECTORY "${ORVANE_SOURCE_DIR}/docs/guide" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane COMPONENT orvane
        FILES_MATCHING PATTERN "*.png")
install(TARGETS orvane-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT orvane)
install(TARGETS orvane-devsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT devsim)
install(DIRECTORY "${ORVANE_SOURCE_DIR}/tools/devsim/scenarios/"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane-devsim/scenarios COMPONENT devsim)

# Manual pages, compressed as Debian keeps them.
find_program(GZIP_PROGRAM gzip)
foreach(entry orvane.1:orvane orvane-scan.1:orvane orvane-devsim.1:devsim)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 page)
  list(GET parts 1 component)
  set(source "${ORVANE_SOURCE_DIR}/data/man/${page}")
  if(GZIP_PROGRAM)
    set(packed "${CMAKE_BINARY_DIR}/man/${page}.gz")
    add_custom_command(OUTPUT "${packed}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
      COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" ${GZIP_PROGRAM} "${source}" "${packed}"
      DEPENDS "${source}" VERBATIM)
    list(APPEND ORVANE_MANUALS "${packed}")
    install(FILES "${packed}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  else()
    install(FILES "${source}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  endif()
endforeach()
if(ORVANE_MANUALS)
  add_custom_target(orvane_manuals ALL DEPENDS ${ORVANE_MANUALS})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "The Orvane developers <orvane@localhost>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY orvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL orvane devsim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_ORVANE_PACKAGE_NAME orvane)
set(CPACK_DEBIAN_DEVSIM_PACKAGE_NAME orvane-devsim)
set(CPACK_DEBIAN_ORVANE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_DEVSIM_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_ORVANE_DESCRIPTION
  "find and set up network cameras and recorders
Orvane finds IP cameras, video servers and recorders on the local network (the
maker's search protocol and ONVIF WS-Discovery), checks whether each answers and
accepts its login, and acts on one or many devices: addresses, restart, reset,
factory default, web page, quick view, multi-device setup, firmware upgrade, groups
and a site report as CSV or Excel workbook. orvane-scan does the search from the
command line.")
set(CPACK_COMPONENT_DEVSIM_DESCRIPTION
  "simulated network of cameras for trying Orvane
orvane-devsim serves a network of simulated cameras, video servers and recorders on
loopback addresses, for trying and testing Orvane without real devices.")
# The searching programs get CAP_NET_RAW (permitted only) at installation: see the script.
set(CPACK_DEBIAN_ORVANE_PACKAGE_CONTROL_EXTRA "${ORVANE_SOURCE_DIR}/data/debian/postinst")
set(CPACK_DEBIAN_ORVANE_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ORVANE_PACKAGE_RECOMMENDS libcap2-bin)
# The simulator reads the shipped model list when it is there.
set(CPACK_DEBIAN_DEVSIM_PACKAGE_SUGGESTS orvane)
include(CPack)
