#!/usr/bin/env bash
# Installs every Debian package Vorn needs to build, run and test.
# Idempotent: does nothing when all are present. Runs as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache locales
  libre-dev librem-dev libssl-dev libspeex-dev libspeexdsp-dev libopus-dev libgsm1-dev
  libspandsp-dev libwebrtc-audio-processing-dev portaudio19-dev libasound2-dev
  liblua5.3-dev libjsoncpp-dev libexpat1-dev qt6-base-dev libqscintilla2-qt6-dev
  clang-format libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libxtst-dev xvfb xauth
  kamailio kamailio-presence-modules sip-tester sipsak libnet-sip-perl sox
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
