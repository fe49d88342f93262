#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/install-deps.sh"
dir=${VORN_BUILD_DIR:-$here/build}
"$here/tools/build.sh" "$dir" -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF
exec "$dir/vorn" "$@"
