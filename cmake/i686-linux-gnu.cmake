# Cross build for 32-bit x86 (i686: 32-bit long and pointers) with Debian's
# cross compiler (g++-i686-linux-gnu); the tests run under qemu-i386.
set(TVX_CROSS_TRIPLE i686-linux-gnu)
set(TVX_CROSS_PROCESSOR i686)
set(TVX_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake)
