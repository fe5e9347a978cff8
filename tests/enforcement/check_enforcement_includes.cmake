# Enforcement sees the desktop through the interfaces of app/platform only, so
# a port to another system leaves it untouched: no file under app/enforcement
# may include a header of app/platform/linux.
file(GLOB_RECURSE files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
if(NOT files)
    message(FATAL_ERROR "no sources under ${SOURCE_DIR}")
endif()
set(offenders)
foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*platform/linux/")
    if(lines)
        list(APPEND offenders "${f}: ${lines}")
    endif()
endforeach()
if(offenders)
    list(JOIN offenders "\n" text)
    message(FATAL_ERROR "app/enforcement includes Linux platform code:\n${text}")
endif()
