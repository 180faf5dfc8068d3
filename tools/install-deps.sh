#!/bin/sh
# Installs every Debian 12 package the build, the editor and the tests need.
set -e
SUDO=
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends \
  build-essential cmake git \
  python3.11 libpython3.11-dev pybind11-dev \
  libwxgtk3.2-dev \
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-dev \
  zlib1g-dev libpng-dev libx11-dev libgif-dev libwebp-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  xvfb xauth xfonts-base fonts-dejavu-core imagemagick \
  dpkg-dev file desktop-file-utils libxml2-utils shared-mime-info lintian \
  mypy python3-pil webp \
  clang-14 libclang-rt-14-dev
