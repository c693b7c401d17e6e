# Cross-compiling morbex to WebAssembly (wasm32-wasi) with Debian's clang
# and its wasm32 sysroot: wasi-libc and libc++ under /usr, lld as the
# linker. scripts/build-wasm uses it; by hand:
#   cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake -DMORBEX_WASM=ON
# Nettle and utf8proc are found as static archives built for wasm32 under
# MORBEX_WASM_DEPS (a prefix with lib/, include/ and lib/pkgconfig/), never
# the host's.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(MORBEX_WASM_TRIPLE wasm32-wasi)
set(MORBEX_LLVM_SUFFIX -19 CACHE STRING "Suffix of the LLVM tools (clang-19, llvm-ar-19)")
set(CMAKE_C_COMPILER clang${MORBEX_LLVM_SUFFIX})
set(CMAKE_CXX_COMPILER clang++${MORBEX_LLVM_SUFFIX})
set(CMAKE_C_COMPILER_TARGET ${MORBEX_WASM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${MORBEX_WASM_TRIPLE})
set(CMAKE_SYSROOT /usr)
find_program(CMAKE_AR llvm-ar${MORBEX_LLVM_SUFFIX} REQUIRED)
find_program(CMAKE_RANLIB llvm-ranlib${MORBEX_LLVM_SUFFIX} REQUIRED)

# Debian's wasm32 libc++abi is built without exception support: nothing
# may throw, and a failed allocation ends in a trap.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
# Bulk memory (memory.copy and memory.fill, in every engine since 2021):
# the compiler writes a copy as one instruction, not as a call to the C
# library's byte loop; 3% off the report of an address.
string(APPEND CMAKE_C_FLAGS_INIT " -mbulk-memory")
string(APPEND CMAKE_CXX_FLAGS_INIT " -mbulk-memory")
# 128-bit SIMD (in Node since 16.4, Chrome 91, Firefox 89, Safari 16.4):
# the generic vectors of the Base58 scan become vector instructions instead
# of sixteen byte steps, and the copies of records move sixteen bytes at a
# time; 8% off the report of an address, and 2.5 KB smaller.
string(APPEND CMAKE_C_FLAGS_INIT " -msimd128")
string(APPEND CMAKE_CXX_FLAGS_INIT " -msimd128")
# Whole programs only: no shared libraries in wasm32-wasi.
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)

set(MORBEX_WASM_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
    "Prefix of Nettle and utf8proc built for wasm32")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORBEX_WASM_DEPS)
# pkg-config reads only the wasm32 prefix's .pc files (the environment is
# the whole process's, so a try_compile reads the same).
set(ENV{PKG_CONFIG_LIBDIR} "${MORBEX_WASM_DEPS}/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
set(CMAKE_FIND_ROOT_PATH "${MORBEX_WASM_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
