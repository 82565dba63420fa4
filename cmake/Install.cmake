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
# The package is made from the default component of the rules above, so that
# cpack writes build/install_manifest_Unspecified.txt: build/install_manifest.txt
# belongs to `sudo cmake --install build`, which leaves it to root. (A rule
# given a component of its own must be added here.)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_PACKAGE_NAME marlo)
set(CPACK_PACKAGE_VENDOR "Fenwright Software")
set(CPACK_PACKAGE_CONTACT "Fenwright Software <marlo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plays videos, steps them frame by frame and captures the frames as pictures")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The libraries come from the binary itself (shlibdeps, which needs the `file`
# tool). Declared here, as Debian 12 names them, is what the program loads or
# runs besides: Qt's screen and picture plugins, the font, xdg-open (the help
# file), and the GSettings schemas and dconf backend through which the
# wallpaper is set on GNOME, Cinnamon and MATE. xfconf-query and
# plasma-apply-wallpaperimage come with the desktops whose wallpaper they set
# (Xfce and KDE): suggested only, so as not to pull a desktop into every
# installation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-image-formats-plugins, libqt6svg6, fonts-dejavu-core, xdg-utils, gsettings-desktop-schemas, dconf-gsettings-backend | gsettings-backend")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xfconf, plasma-workspace")
include(CPack)
