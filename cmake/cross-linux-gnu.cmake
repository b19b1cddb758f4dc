# Shared part of the cross toolchain files: a Linux target built with
# Debian's cross compiler TVX_CROSS_TRIPLE-g++, whose tests run under qemu's
# user-mode emulator TVX_CROSS_QEMU with the target's C library from
# /usr/TVX_CROSS_TRIPLE.  The file of each target sets those two names and
# TVX_CROSS_PROCESSOR, then includes this one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TVX_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${TVX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TVX_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${TVX_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The target's shared libraries come from the same folder as its loader:
# the host's loader cache can name other builds of them (the host's own
# 32-bit C library, for one), which that loader cannot work with.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${TVX_CROSS_QEMU} -L /usr/${TVX_CROSS_TRIPLE}
    -E LD_LIBRARY_PATH=/usr/${TVX_CROSS_TRIPLE}/lib)
