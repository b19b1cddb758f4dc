#!/usr/bin/env bash
# Builds the project for another kind of host and runs the whole test suite
# for it through qemu's user-mode emulator:
#   s390x  64-bit big-endian
#   i686   32-bit (32-bit long and pointers)
# Installs what a fresh Debian machine lacks: the cross compiler with the
# target's C library, qemu's user-mode emulators, and GoogleTest's source,
# which is built for the target with the tests.  A host build of tvxbuild
# writes the sample dataset that the target's tests compare byte for byte
# with the one the target's tvxbuild writes.
# Build folders: build-cross-host/ and build-cross-TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  s390x) triple=s390x-linux-gnu emulator=qemu-s390x ;;
  i686) triple=i686-linux-gnu emulator=qemu-i386 ;;
  *)
    echo "usage: $0 s390x|i686" >&2
    exit 2
    ;;
esac
target=$1
jobs=$(nproc)
gtest_source=/usr/src/googletest

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
command -v g++ >/dev/null || need+=(g++)
command -v "$triple-g++" >/dev/null || need+=("g++-$triple")
[ -x "/usr/bin/$emulator" ] || need+=(qemu-user)
[ -f "$gtest_source/CMakeLists.txt" ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# The host's sample dataset: only the writer and its data are built.
cmake -S . -B build-cross-host -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVX_BENCH=OFF \
  -DTVX_GTEST_SOURCE="$gtest_source" >/dev/null
cmake --build build-cross-host -j "$jobs" --target sample_dataset

build=build-cross-$target
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triple.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVX_BENCH=OFF -DTVX_GTEST_SOURCE="$gtest_source" \
  -DTVX_HOST_SAMPLE_DIR="$PWD/build-cross-host/data/sample" >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs")
