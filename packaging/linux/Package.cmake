# The Debian package: `cmake --build build --target package` writes
# inkfence_<version>_<arch>.deb into the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inkfence)
set(CPACK_PACKAGE_VENDOR "Inkfence developers")
set(CPACK_PACKAGE_CONTACT "Inkfence developers <inkfence@quillstreak.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keeps distractions away until today's writing is done")
# The long text without the summary, which CPack puts first, and without
# leading spaces, which CPack adds (a line starting with two is shown as
# preformatted); a blank line starts a new paragraph.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Inkfence blocks the apps and websites you choose until you have written
your words or minutes for the day on Quillstreak.

It lives in the tray, starts at login, and lets you out early only with
your commitment phrase. Blocked apps are warned and then quit; blocked
sites are sent to a blocked page by a browser extension for Chromium and
Firefox.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stock GNOME shows no tray icons without it; Inkfence then opens its
# settings when started again from the app menu.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-shell-extension-appindicator")

# The libraries come from dpkg-shlibdeps; Qt's platform plugins are loaded
# at run time, so no linked library names them. The Secret Service keeps
# the sign-in and is usually the desktop's own keyring.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils")
# Qt's Wayland platform: needed only in a Wayland session without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, qt6-wayland")

# No maintainer scripts: Debian's triggers refresh the desktop database and
# the icon cache, and every file the package installs, the links in /etc
# included, goes with it on removal. Nothing goes under /etc/opt, which
# belongs to no package: removing ours would take it away with our links.
include(CPack)
