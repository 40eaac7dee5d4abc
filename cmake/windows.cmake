# What changes when the same sources are built for Windows with mingw-w64.
# Only the libraries, the utility and their Windows tests are built: the
# radx tool and the sample writer need Debian's image libraries, and the
# benchmarks measure the Linux build.
list(REMOVE_ITEM radx_components tools)
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/../platform/quellor_os_win.cpp)
  list(REMOVE_ITEM radx_components quellor)
endif()
set(RADX_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)

# SimpleIni is header-only, but its folder is the host's /usr/include, whose
# C library headers must never shadow mingw's: the one header is copied.
find_file(RADX_HOST_SIMPLEINI SimpleIni.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
configure_file(${RADX_HOST_SIMPLEINI} ${CMAKE_BINARY_DIR}/host-headers/SimpleIni.h COPYONLY)
set(SIMPLEINI_INCLUDE_DIR ${CMAKE_BINARY_DIR}/host-headers CACHE PATH "SimpleIni.h for the Windows build" FORCE)
