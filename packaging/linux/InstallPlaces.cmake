# Runs while Inkfence is installed, for the prefix really installed to
# (CPack's /usr, or what cmake --install was given): the files that name
# absolute places of the install are made here, so they always name the
# install they belong to.
set(prefix "${CMAKE_INSTALL_PREFIX}")
# One work folder per install destination, so that a package being made
# and an install elsewhere never write the same file.
string(MD5 destination "$ENV{DESTDIR}${prefix}")
set(work "${INKFENCE_PACKAGING_WORK}/installed/${destination}")
file(MAKE_DIRECTORY "${work}")

# D-Bus activation starts the installed program.
set(INKFENCE_DBUS_EXEC "${prefix}/${INKFENCE_BINDIR}/inkfence")
configure_file("${INKFENCE_PACKAGING_SOURCE}/com.quillstreak.inkfence.service.in"
    "${work}/com.quillstreak.inkfence.service" @ONLY)
file(INSTALL "${work}/com.quillstreak.inkfence.service" DESTINATION "${prefix}/${INKFENCE_DATADIR}/dbus-1/services")

# The user unit that brings Inkfence back after a kill. The manager reads
# /usr/lib/systemd/user, and $XDG_DATA_HOME and $XDG_DATA_DIRS under
# systemd/user, where an install to ~/.local or /usr/local lands.
set(INKFENCE_UNIT_EXEC "${prefix}/${INKFENCE_BINDIR}/inkfence")
configure_file("${INKFENCE_PACKAGING_SOURCE}/inkfence.service.in" "${work}/inkfence.service" @ONLY)
if(prefix STREQUAL "/usr")
    set(units "${prefix}/lib/systemd/user")
else()
    set(units "${prefix}/${INKFENCE_DATADIR}/systemd/user")
endif()
file(INSTALL "${work}/inkfence.service" DESTINATION "${units}")

# pkexec runs the update's root side under an action of its own, which
# names the installed program and tells the user what asks for the
# password.
set(INKFENCE_INSTALL_HELPER "${prefix}/${INKFENCE_HOST_DIR}/inkfence-install-update")
configure_file("${INKFENCE_PACKAGING_SOURCE}/com.quillstreak.inkfence.install-update.policy.in"
    "${work}/com.quillstreak.inkfence.install-update.policy" @ONLY)
file(INSTALL "${work}/com.quillstreak.inkfence.install-update.policy"
    DESTINATION "${prefix}/${INKFENCE_DATADIR}/polkit-1/actions")

# One native-messaging host manifest for the whole system, naming the
# installed host.
set(manifests "${prefix}/${INKFENCE_DATADIR}/inkfence/native-messaging-hosts")
set(manifest_name com.quillstreak.inkfence.json)
execute_process(COMMAND "${INKFENCE_MANIFEST_TOOL}" "${prefix}/${INKFENCE_HOST_DIR}/${INKFENCE_HOST_PROGRAM}"
    "${work}/${manifest_name}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "The native-messaging host manifest could not be made.")
endif()
file(INSTALL "${work}/${manifest_name}" DESTINATION "${manifests}")
# Firefox refuses the Chromium kind: its own, beside it.
file(MAKE_DIRECTORY "${work}/firefox")
execute_process(COMMAND "${INKFENCE_MANIFEST_TOOL}" --firefox "${prefix}/${INKFENCE_HOST_DIR}/${INKFENCE_HOST_PROGRAM}"
    "${work}/firefox/${manifest_name}" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Firefox's native-messaging host manifest could not be made.")
endif()
file(INSTALL "${work}/firefox/${manifest_name}" DESTINATION "${manifests}/firefox")

# Browsers and Debian's Chromium look in fixed places under /etc and /usr,
# which only an install to /usr may claim. Links there, not copies: files
# in /etc would be conffiles, which removing the package leaves behind.
if(NOT prefix STREQUAL "/usr")
    return()
endif()
foreach(folder IN LISTS INKFENCE_SYSTEM_MANIFEST_FOLDERS)
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${folder}")
    message(STATUS "Installing: $ENV{DESTDIR}${folder}/${manifest_name}")
    # A link left by an earlier install into the same staging folder points
    # nowhere there, and would not be replaced.
    file(REMOVE "$ENV{DESTDIR}${folder}/${manifest_name}")
    file(CREATE_LINK "${manifests}/${manifest_name}" "$ENV{DESTDIR}${folder}/${manifest_name}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${folder}/${manifest_name}")
endforeach()

# Debian's Chromium loads every unpacked extension under this folder at
# start. A link keeps one copy: the extension Chromium loads is always the
# one the app's help page shows, and its id comes from its key, not its
# place.
set(chromium_extensions "${prefix}/share/chromium/extensions")
file(RELATIVE_PATH target "${chromium_extensions}" "${prefix}/${INKFENCE_EXTENSION_DIR}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${chromium_extensions}")
message(STATUS "Installing: $ENV{DESTDIR}${chromium_extensions}/inkfence")
file(REMOVE "$ENV{DESTDIR}${chromium_extensions}/inkfence")
file(CREATE_LINK "${target}" "$ENV{DESTDIR}${chromium_extensions}/inkfence" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${chromium_extensions}/inkfence")

# Firefox: its system host folder, and its system extensions folder, where
# an unpacked extension sits under its add-on id in the folder named after
# Firefox's application id (Debian's Firefox ESR runs unsigned extensions
# from there). The pref makes Firefox look there at every start, so that an
# existing profile finds the extension too.
set(mozilla_hosts "${prefix}/lib/mozilla/native-messaging-hosts")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${mozilla_hosts}")
message(STATUS "Installing: $ENV{DESTDIR}${mozilla_hosts}/${manifest_name}")
file(REMOVE "$ENV{DESTDIR}${mozilla_hosts}/${manifest_name}")
# Relative, as Debian wants a link that stays inside /usr.
file(RELATIVE_PATH target "${mozilla_hosts}" "${manifests}/firefox/${manifest_name}")
file(CREATE_LINK "${target}" "$ENV{DESTDIR}${mozilla_hosts}/${manifest_name}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${mozilla_hosts}/${manifest_name}")

set(firefox_extensions "${prefix}/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}")
file(RELATIVE_PATH target "${firefox_extensions}" "${prefix}/${INKFENCE_EXTENSION_DIR}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${firefox_extensions}")
message(STATUS "Installing: $ENV{DESTDIR}${firefox_extensions}/${INKFENCE_FIREFOX_ID}")
file(REMOVE "$ENV{DESTDIR}${firefox_extensions}/${INKFENCE_FIREFOX_ID}")
file(CREATE_LINK "${target}" "$ENV{DESTDIR}${firefox_extensions}/${INKFENCE_FIREFOX_ID}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${firefox_extensions}/${INKFENCE_FIREFOX_ID}")

file(INSTALL "${INKFENCE_PACKAGING_SOURCE}/firefox-esr-inkfence.js" DESTINATION "${prefix}/${INKFENCE_DATADIR}/inkfence")
file(MAKE_DIRECTORY "$ENV{DESTDIR}/etc/firefox-esr")
message(STATUS "Installing: $ENV{DESTDIR}/etc/firefox-esr/inkfence.js")
file(REMOVE "$ENV{DESTDIR}/etc/firefox-esr/inkfence.js")
file(CREATE_LINK "${prefix}/${INKFENCE_DATADIR}/inkfence/firefox-esr-inkfence.js" "$ENV{DESTDIR}/etc/firefox-esr/inkfence.js"
    SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "/etc/firefox-esr/inkfence.js")
