#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Extra arguments go to CMake (the CI uses this for the sanitizer build).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/install-deps.sh"
dir=${VORN_BUILD_DIR:-$here/build}
"$here/tools/build.sh" "$dir" "$@"
cd "$dir"
ctest --output-on-failure -j "$(nproc)" --timeout 600
