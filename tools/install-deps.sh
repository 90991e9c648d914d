#!/usr/bin/env bash
# Installs the build and run-time dependencies (Debian 12). Uses sudo only
# when not root.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# desktop-file-utils, python3-tk and x11-apps: the install test validates the
# desktop entry and shows its icon and name in a window under Xvfb.
$SUDO apt-get install -y -q --no-install-recommends \
  build-essential cmake ninja-build pkg-config git ca-certificates \
  libsdl2-dev libimgui-dev libfreetype-dev libfontconfig-dev \
  fonts-ipafont-gothic fonts-ipafont-mincho \
  libvorbis-dev libogg-dev libmp3lame-dev libmpg123-dev libsndfile1-dev \
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev \
  libstb-dev libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev \
  clang libclang-rt-14-dev util-linux python3 xvfb netpbm desktop-file-utils \
  python3-tk x11-apps
