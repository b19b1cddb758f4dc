#!/usr/bin/env bash
# The external-procedure library built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer.  clang links the sanitizer runtime into
# programs only, so this proves that the library links without it and
# answers in a program that brings it: the library's example must list a
# sample postcode's addresses as README.md shows.  Only the library, its
# example and the sample dataset are built, to keep the step short; the
# whole suite runs under the sanitizers in scripts/test.sh's gcc build.
# Build folder: build-clang-san/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
build=build-clang-san

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTVX_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs" --target tvxoracle_example sample_dataset

expected='SY23 1UR: 2 location records
1.1: Chapel House | 31 Ashgrove Close | Llanbadarn Fawr | Aberystwyth | Dyfed | SY23 1UR
1.2: 33 Ashgrove Close | Llanbadarn Fawr | Aberystwyth | Dyfed | SY23 1UR
1.3: 35 Ashgrove Close | Llanbadarn Fawr | Aberystwyth | Dyfed | SY23 1UR
2.1: The Old Mill | Farm Lane | Pant Y Celyn, Penparcau | Aberystwyth | Dyfed | SY23 1UR
2.2: Chapel House | Farm Lane | Pant Y Celyn, Penparcau | Aberystwyth | Dyfed | SY23 1UR
2.3: Riverside | Farm Lane | Pant Y Celyn, Penparcau | Aberystwyth | Dyfed | SY23 1UR'
answer=$(ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  TARVIX_DATADIR="$build/data/sample/" "$build/oracle/tvxoracle_example" "SY23 1UR")
if [ "$answer" != "$expected" ]; then
  echo "$0: the clang sanitizer build's tvxoracle_example answered:" >&2
  printf '%s\n' "$answer" >&2
  exit 1
fi
echo "clang sanitizer build: tvxoracle links, loads and answers"
