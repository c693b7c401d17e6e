# 64-bit Arm (Debian's arm64): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross/aarch64-linux-gnu.cmake
set(MORBEX_CROSS_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
