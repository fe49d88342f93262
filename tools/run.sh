#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
# Without a display (a bare server, CI) it runs on a virtual X server.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/install-deps.sh"
dir=${VORN_BUILD_DIR:-$here/build}
"$here/tools/build.sh" "$dir" -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a "$dir/vorn" "$@"
fi
exec "$dir/vorn" "$@"
