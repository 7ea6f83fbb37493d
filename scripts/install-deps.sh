#!/usr/bin/env bash
# Installs every Debian package the project needs, when missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git python3 clang-format
  clang libfuzzer-14-dev libclang-rt-14-dev llvm
  wine wine64 wine64-tools libwine-dev xvfb xauth
  gcc-mingw-w64-x86-64 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  gcc-mingw-w64-i686 g++-mingw-w64-i686 binutils-mingw-w64-i686 libz-mingw-w64-dev
  g++-multilib qemu-user
  libprotobuf-dev protobuf-compiler libabsl-dev libsecp256k1-dev
  libcurl4-openssl-dev libssl-dev libzstd-dev zlib1g-dev libminizip-dev rapidjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev libstb-dev fonts-dejavu-core libpng-dev libjpeg62-turbo-dev
  libwebp-dev libgif-dev libexpat1-dev librsvg2-bin librsvg2-dev
  libspdlog-dev libfmt-dev liblmdb-dev libsqlite3-dev
  libicu-dev libfreetype-dev libfontconfig-dev libharfbuzz-dev
  fonts-dejavu-core fonts-wqy-microhei fonts-noto-color-emoji
  curl openssl unzip libxml2-utils
  nginx-light imagemagick xcompmgr libxtst6
)

# Wine's 32-bit half, beside wine64: crashdesk_32 and the 32-bit crasher of its tests run in
# the same prefix. It comes from the i386 architecture.
packages+=(wine32:i386)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages ${missing[*]}; run as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update
apt-get -y install --no-install-recommends "${missing[@]}"
