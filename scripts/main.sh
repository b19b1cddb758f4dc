#!/usr/bin/env bash
# Builds everything (engine, front end, programs, the data-file writer and the
# bundled sample dataset) and runs the address-list program on the sample
# dataset for one postcode.  Usage: scripts/main.sh [postcode]
set -euo pipefail
cd "$(dirname "$0")/.."
postcode="${1:-CF10 1AY}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
echo "parvel postcode=\"$postcode\" on the sample dataset (build/data/sample/):"
TARVIX_DATADIR="$PWD/build/data/sample/" ./build/programs/parvel postcode="$postcode"
