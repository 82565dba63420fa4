# Installs the program the way Linux desktop programs are installed: the
# executable, a desktop entry (menu and "Open with" for videos) and its icon
# in the standard folders, and a Debian package through CPack.
include(GNUInstallDirs)

install(TARGETS marlo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/marlo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/marlo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marlo)
set(CPACK_PACKAGE_VENDOR "Fenwright Software")
set(CPACK_PACKAGE_CONTACT "Fenwright Software <marlo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plays videos, steps them frame by frame and captures the frames as pictures")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Runtime libraries as Debian 12 names them; shlibdeps adds exact versions
# from the binary itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-image-formats-plugins, libqt6svg6, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, desktop-file-utils")
include(CPack)
