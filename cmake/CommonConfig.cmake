# One place for the settings every target of the project shares.
add_library(inkfence_common INTERFACE)
target_compile_features(inkfence_common INTERFACE cxx_std_20)
target_compile_options(inkfence_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(inkfence_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS)

option(INKFENCE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(INKFENCE_SANITIZE)
    target_compile_options(inkfence_common INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(inkfence_common INTERFACE -fsanitize=address,undefined)
endif()
