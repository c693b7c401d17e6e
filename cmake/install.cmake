# Installation of morbex: the command, the library with its public headers,
# a CMake package and a pkg-config file for users of the library, the manual
# page and the documents. Included at the end of the top-level
# CMakeLists.txt when MORBEX_INSTALL is on, once the targets exist.
#
#   cmake --install <build> [--prefix <dir>] [--component <component>]
#
# Three components, the parts that Debian packages separately (debian/):
#   morbex_command      bin/morbex, the manual page, the documents
#   morbex_runtime      the shared C-ABI library (libmorbex.so.<soversion>)
#   morbex_development  headers, the static library, the libmorbex.so link,
#                       the CMake package, the pkg-config files

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MORBEX_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/morbex")
set(MORBEX_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# Public headers, installed under include/ with their folders. Only these
# are installed: platform/, the internal.hpp and checksum.hpp headers and
# the command's code (cmd/morbex/) are private.
target_sources(morbex PUBLIC
  FILE_SET HEADERS
  BASE_DIRS "${PROJECT_SOURCE_DIR}/src"
  FILES
    "${PROJECT_SOURCE_DIR}/src/morbex/morbex.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/error.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/export.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/baseconv/baseconv.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/cashaddress/cashaddress.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/legacy/legacy.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/address/address.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/address/describe.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/address/diagnose.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/address/script.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/cmd/common/common.hpp"
    "${PROJECT_SOURCE_DIR}/src/morbex/cmd/common/convert.hpp")

# The C interface's headers, kept beside their implementation in capi/, go
# beside the others: <morbex/morbex.h>, <morbex/version.h> (written by the
# build) and the C++17 header <morbex/stable.hpp>.
install(FILES
    "${PROJECT_SOURCE_DIR}/src/morbex/capi/morbex.h"
    "${PROJECT_SOURCE_DIR}/src/morbex/capi/stable.hpp"
    "${MORBEX_GENERATED_INCLUDE}/morbex/version.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/morbex"
  COMPONENT morbex_development)

# --- Dependencies -------------------------------------------------------------

# A static libmorbex leaves Nettle and utf8proc to the program that
# links it: morbex.pc names them in Requires.private, the CMake package
# finds them with pkg-config again (cmake/morbexConfig.cmake.in).
set(MORBEX_PC_REQUIRES_PRIVATE "nettle, libutf8proc")

# --- The command, the library, the headers -----------------------------------

install(TARGETS morbex-cli
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT morbex_command)
install(TARGETS morbex EXPORT morbexTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT morbex_development
  FILE_SET HEADERS DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT morbex_development)
if(TARGET morbex_shared)
  install(TARGETS morbex_shared EXPORT morbexTargets
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT morbex_runtime
      NAMELINK_COMPONENT morbex_development)
endif()

# --- CMake package: find_package(morbex) gives morbex::morbex (static, C++23)
#     and morbex::shared (the C ABI: C and <morbex/stable.hpp>) ------------

install(EXPORT morbexTargets
  NAMESPACE morbex::
  DESTINATION "${MORBEX_CMAKE_DIR}"
  COMPONENT morbex_development)
configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/morbexConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/morbexConfig.cmake"
  INSTALL_DESTINATION "${MORBEX_CMAKE_DIR}")
# The versions that find_package accepts follow the soname (MORBEX_SOVERSION,
# top-level CMakeLists.txt): the same minor version while the major is 0.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/morbexConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY ${MORBEX_COMPATIBILITY})
install(FILES
  "${PROJECT_BINARY_DIR}/morbexConfig.cmake"
  "${PROJECT_BINARY_DIR}/morbexConfigVersion.cmake"
  DESTINATION "${MORBEX_CMAKE_DIR}"
  COMPONENT morbex_development)

# --- pkg-config files --------------------------------------------------------
# morbex: the shared library, for C and <morbex/stable.hpp>;
# morbex-static: the static library, for the C++23 interface (and C).

# The prefix is the one of the install step (cmake --install --prefix), so
# the file is written at install time.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(MORBEX_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(MORBEX_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(MORBEX_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(MORBEX_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
set(_morbex_pc_files morbex-static)
if(TARGET morbex_shared)
  list(APPEND _morbex_pc_files morbex)
endif()
foreach(pc IN LISTS _morbex_pc_files)
  # Everything but the prefix is known now; @prefix@ stays for install time.
  set(prefix "@prefix@")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in" "${PROJECT_BINARY_DIR}/${pc}.pc.in" @ONLY)
  unset(prefix)
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/${pc}.pc.in\"
                   \"${PROJECT_BINARY_DIR}/${pc}.pc\" @ONLY)
  " COMPONENT morbex_development)
  install(FILES "${PROJECT_BINARY_DIR}/${pc}.pc"
    DESTINATION "${MORBEX_PKGCONFIG_DIR}"
    COMPONENT morbex_development)
endforeach()

# --- Manual page and documents -----------------------------------------------

# The page names the project version: man/morbex.1.in is its template,
# build/man/morbex.1 the page (man -l build/man/morbex.1).
configure_file("${PROJECT_SOURCE_DIR}/man/morbex.1.in"
  "${PROJECT_BINARY_DIR}/man/morbex.1" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/man/morbex.1"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
  COMPONENT morbex_command)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}"
  COMPONENT morbex_command)
