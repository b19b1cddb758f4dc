#!/usr/bin/env bash
# Builds only what the main job runs (the address-list program parvel, and
# the data-file writer with the bundled sample dataset it writes), showing
# the build's progress, then runs parvel on the sample dataset for one
# postcode.  Usage: scripts/main.sh [postcode]
#
# build/ is the folder that scripts/test.sh builds in too, with the same
# options, so a later test run goes on from this build.
set -euo pipefail
cd "$(dirname "$0")/.."
postcode="${1:-CF10 1AY}"
echo "Configuring build/ ..."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "Building parvel and the sample dataset in build/ ..."
cmake --build build -j "$(nproc)" --target parvel sample_dataset
echo
echo "parvel postcode=\"$postcode\" on the sample dataset (build/data/sample/):"
TARVIX_DATADIR="$PWD/build/data/sample/" ./build/programs/parvel postcode="$postcode"
