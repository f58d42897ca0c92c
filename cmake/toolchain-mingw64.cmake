# Cross-building for 64-bit Windows with Debian's MinGW-w64 tool chain (the POSIX thread
# model, which std::thread needs). The third-party libraries come from the prefix
# scripts/windows-deps builds, given as ORVANE_WINDOWS_PREFIX (a cache variable, or the
# environment's at the first configure).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${_triplet}-strip CACHE FILEPATH "")

if(NOT ORVANE_WINDOWS_PREFIX AND DEFINED ENV{ORVANE_WINDOWS_PREFIX})
  set(ORVANE_WINDOWS_PREFIX "$ENV{ORVANE_WINDOWS_PREFIX}")
endif()
set(ORVANE_WINDOWS_PREFIX "${ORVANE_WINDOWS_PREFIX}" CACHE PATH "The prefix scripts/windows-deps built")
# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANE_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} ${ORVANE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the prefix's files only (they find their prefix from where they lie).
set(ENV{PKG_CONFIG_LIBDIR} "${ORVANE_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# OpenSSL is static: its imported targets then bring Winsock and CryptoAPI along.
set(OPENSSL_USE_STATIC_LIBS TRUE)
# Qt's tools (moc, rcc, uic) run on this machine: the host's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "")
