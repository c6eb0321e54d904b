# Installation and the Debian package.
#
# The program keeps its files beside its executable (config.ini, lst.lck,
# upd/, Record/, main.htm), so everything it needs is installed into one
# folder, <prefix>/lib/velmora-player. <prefix>/bin/velmora-player starts it:
# from that folder when the user may write there, otherwise from a copy in the
# user's own data folder. A desktop entry and the icon complete it.
if(NOT VELMORA_BUILD_GUI)
  return()
endif()

include(GNUInstallDirs)

set(VELMORA_PROGRAM_DIR "${CMAKE_INSTALL_LIBDIR}/velmora-player")
set(VELMORA_DATA "${CMAKE_CURRENT_SOURCE_DIR}/data")

install(TARGETS velmora RUNTIME DESTINATION "${VELMORA_PROGRAM_DIR}" COMPONENT program)
install(FILES "${VELMORA_DATA}/main.htm" DESTINATION "${VELMORA_PROGRAM_DIR}" COMPONENT program)
install(FILES "${VELMORA_DATA}/icons/velmora-player.png" DESTINATION "${VELMORA_PROGRAM_DIR}" COMPONENT program)

# The start script, with the program's file name and the way from bin/ to its folder.
get_target_property(VELMORA_EXE_NAME velmora OUTPUT_NAME)
file(RELATIVE_PATH VELMORA_REL_PROGRAM_DIR "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${VELMORA_PROGRAM_DIR}")
configure_file("${VELMORA_DATA}/desktop/velmora-player.in" "${CMAKE_CURRENT_BINARY_DIR}/velmora-player" @ONLY)
install(PROGRAMS "${CMAKE_CURRENT_BINARY_DIR}/velmora-player" DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT program)

# The desktop entry names the start script by its installed path, whatever
# prefix the installation is given.
install(CODE "
  set(VELMORA_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/velmora-player\")
  configure_file(\"${VELMORA_DATA}/desktop/velmora-player.desktop.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/velmora-player.desktop\" @ONLY)
" COMPONENT program)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/velmora-player.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT program)
install(FILES "${VELMORA_DATA}/icons/velmora-player.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" COMPONENT program)
install(FILES "${VELMORA_DATA}/icons/velmora-player.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps" COMPONENT program)
install(FILES "${VELMORA_DATA}/icons/velmora-player-48.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps" RENAME velmora-player.png COMPONENT program)

# Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME "velmora-player")
set(CPACK_PACKAGE_VENDOR "Velmora Player developers")
set(CPACK_PACKAGE_CONTACT "Velmora Player developers <velmora-player@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Companion for Enigma-1 satellite receivers: live TV, recording, parental lock")
set(CPACK_PACKAGE_DESCRIPTION "Velmora Player shows the channel page of an Enigma-1 (DreamBox) receiver, \
plays the channel picked there in VLC, can record every channel with wget and keeps a parental lock list.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}.0")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "vlc, wget")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
