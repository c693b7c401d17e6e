# A cross build with Debian's cross compilers (g++-<triplet>, with the
# target's C and C++ libraries in /usr/<triplet>), included by the toolchain
# file of each target, which names MORBEX_CROSS_TRIPLET.
#
# Nettle and utf8proc are the target's own Debian packages: installed
# through multiarch (headers in /usr/include and /usr/include/<triplet>,
# libraries and pkg-config files in /usr/lib/<triplet>), or unpacked into a
# folder named by MORBEX_CROSS_ROOT (dpkg -x, as scripts/cross does), laid
# out the same way below it.
#
# Programs built here run under qemu-user (CMAKE_CROSSCOMPILING_EMULATOR:
# CTest, gtest_discover_tests and the end-to-end tests start them through
# it), which finds the target's dynamic loader and C library in
# /usr/<triplet>; the libraries of an unpacked folder are found through the
# run path that CMake writes into the programs of the build tree.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${MORBEX_CROSS_TRIPLET}")
set(CMAKE_C_COMPILER ${MORBEX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MORBEX_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${MORBEX_CROSS_TRIPLET})

# The static build of qemu-user (Debian's qemu-user-static): the dynamic
# loader's variables that a test sets for the program (LD_LIBRARY_PATH,
# LD_TRACE_LOADED_OBJECTS) reach the target's loader, not one that loads
# the emulator itself.
find_program(MORBEX_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR}-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORBEX_QEMU} -L /usr/${MORBEX_CROSS_TRIPLET})

set(MORBEX_CROSS_ROOT "" CACHE PATH
  "Folder into which the target's -dev packages are unpacked (empty: installed through multiarch)")
# The checks' test projects (try_compile) read this file again: they get
# the same folder, so that the environment below stays the project's.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORBEX_CROSS_ROOT)
set(_morbex_root "${MORBEX_CROSS_ROOT}")
# pkg-config reads the target's .pc files only, and puts the folder in
# front of the paths they name.
set(ENV{PKG_CONFIG_LIBDIR}
    "${_morbex_root}/usr/lib/${MORBEX_CROSS_TRIPLET}/pkgconfig:${_morbex_root}/usr/share/pkgconfig")
if(_morbex_root)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${_morbex_root}")
  # The folder's headers: the compiler searches /usr/include/<triplet>
  # beside /usr/include by itself, but not the same folders below another
  # root.
  foreach(language IN ITEMS C CXX)
    set(CMAKE_${language}_STANDARD_INCLUDE_DIRECTORIES
        "${_morbex_root}/usr/include/${MORBEX_CROSS_TRIPLET}" "${_morbex_root}/usr/include")
  endforeach()
endif()
