# Where the browser bridge's parts lie, in the build tree and in an install.
# The app finds the native host and the unpacked extension from the folder of
# its own program through these; nothing else spells these places out.
include(GNUInstallDirs)

set(INKFENCE_HOST_PROGRAM inkfence-browser-host)
set(INKFENCE_BUILD_HOST_DIR ${PROJECT_BINARY_DIR}/browser/host)
set(INKFENCE_BUILD_EXTENSION_DIR ${PROJECT_BINARY_DIR}/browser/extension)
set(INKFENCE_INSTALL_HOST_DIR ${CMAKE_INSTALL_LIBEXECDIR}/inkfence)
set(INKFENCE_INSTALL_EXTENSION_DIR ${CMAKE_INSTALL_DATADIR}/inkfence/browser-extension)

# The same places as seen from the folder of the inkfence program: app/ in
# the build tree, bin/ in an install.
function(inkfence_bridge_layout target)
    set(app ${PROJECT_BINARY_DIR}/app)
    set(bin ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
    file(RELATIVE_PATH build_host ${app} ${INKFENCE_BUILD_HOST_DIR})
    file(RELATIVE_PATH build_extension ${app} ${INKFENCE_BUILD_EXTENSION_DIR})
    file(RELATIVE_PATH install_host ${bin} ${CMAKE_INSTALL_PREFIX}/${INKFENCE_INSTALL_HOST_DIR})
    file(RELATIVE_PATH install_extension ${bin} ${CMAKE_INSTALL_PREFIX}/${INKFENCE_INSTALL_EXTENSION_DIR})
    target_compile_definitions(${target} PRIVATE
        INKFENCE_HOST_PROGRAM="${INKFENCE_HOST_PROGRAM}"
        INKFENCE_BUILD_HOST_DIR="${build_host}"
        INKFENCE_BUILD_EXTENSION_DIR="${build_extension}"
        INKFENCE_INSTALL_HOST_DIR="${install_host}"
        INKFENCE_INSTALL_EXTENSION_DIR="${install_extension}")
endfunction()
