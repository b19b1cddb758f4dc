# Cross build for 64-bit big-endian IBM Z (s390x) with Debian's cross
# compiler (g++-s390x-linux-gnu); the tests run under qemu-s390x.
set(TVX_CROSS_TRIPLE s390x-linux-gnu)
set(TVX_CROSS_PROCESSOR s390x)
set(TVX_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
