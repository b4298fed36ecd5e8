#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libpng-dev libtomlplusplus-dev
  qt6-base-dev qt6-base-private-dev libxkbcommon-dev libxcb-shm0-dev
  libwayland-dev wayland-protocols qt6-wayland
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
  xvfb xdotool x11-utils x11-xserver-utils xterm libxtst-dev libxres-dev libxpresent-dev openbox
  fonts-dejavu-core imagemagick python3 python3-numpy
  sway xwayland grim wtype
  xclip wl-clipboard
  sway-backgrounds weston cage mutter kwin-wayland dbus-daemon
  xserver-xephyr tigervnc-standalone-server tigervnc-viewer xcompmgr
  ffmpeg
  libcairo2-dev libstb-dev
  emscripten node-acorn chromium chromium-driver python3-selenium
  help2man lintian desktop-file-utils appstream parallel dpkg-dev fakeroot
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
