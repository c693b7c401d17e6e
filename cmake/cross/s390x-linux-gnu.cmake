# 64-bit IBM Z, big-endian: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/s390x-linux-gnu.cmake
set(MORBEX_CROSS_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
