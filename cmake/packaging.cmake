# Installation and the Debian package.
#
# The program keeps its files beside its executable (config.ini, lst.lck,
# upd/, Record/, main.htm), so everything it needs is installed into one
# folder, <prefix>/lib/velmora-player. <prefix>/bin/velmora-player starts it:
# from that folder when the user may write there, otherwise from a copy in the
# user's own data folder. A desktop entry, the icon, the manual page, the
# copyright and the change log complete it.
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

# The manual page, the copyright and the change log, as Debian lays them out
# (compressed reproducibly, the copyright file as it is).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VELMORA_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/velmora-player")
# The change log's entry is signed by the maintainer and dated by the build
# (SOURCE_DATE_EPOCH, when set, for a reproducible package).
set(CPACK_PACKAGE_CONTACT "Velmora Player developers <developers@velmora-player.org>")
string(TIMESTAMP VELMORA_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${VELMORA_DATA}/debian/changelog.in" "${CMAKE_CURRENT_BINARY_DIR}/changelog" @ONLY)
set(VELMORA_COMPRESSED)
foreach(source "${VELMORA_DATA}/man/velmora-player.1" "${CMAKE_CURRENT_BINARY_DIR}/changelog")
  get_filename_component(name "${source}" NAME)
  set(compressed "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  add_custom_command(OUTPUT "${compressed}"
    COMMAND "${GZIP_PROGRAM}" -9 -n -c "${source}" > "${compressed}"
    DEPENDS "${source}" VERBATIM)
  list(APPEND VELMORA_COMPRESSED "${compressed}")
endforeach()
add_custom_target(velmora_documents ALL DEPENDS ${VELMORA_COMPRESSED})
add_dependencies(velmora velmora_documents)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/velmora-player.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT program)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/changelog.gz" "${VELMORA_DATA}/debian/copyright"
        DESTINATION "${VELMORA_DOC_DIR}" COMPONENT program)

# Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME "velmora-player")
set(CPACK_PACKAGE_VENDOR "Velmora Player developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Companion for Enigma-1 satellite receivers: live TV, recording, parental lock")
set(CPACK_PACKAGE_DESCRIPTION "Velmora Player shows the channel page of an Enigma-1 (DreamBox) receiver,
plays the channel picked there in VLC, can record every channel with wget and
keeps a parental lock list.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}.0")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Connect needs the player's library of the 3.0 series (loaded at run time, so
# the shared-library scan cannot see it) and the player program; the picture
# and the sound need the player's base plug-ins and its video outputs. These
# parts are named, not the vlc package, which adds the player's own Qt
# interface that the program never shows.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "vlc-bin, libvlc5 (>= 3.0), libvlc5 (<< 3.1~), vlc-plugin-base, vlc-plugin-video-output, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wget")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
