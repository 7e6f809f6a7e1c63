#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, only when missing.
set -euo pipefail
# libmagickcore-6.q16-6-extra holds ImageMagick's metafile reader, one of the
# readers the picture tests check the written metafiles with.
pkgs=(cmake ninja-build g++ pkg-config ccache clang-format git
      qt6-base-dev qt6-svg-dev libgl-dev
      libgtest-dev libgmock-dev libbenchmark-dev libqcustomplot-dev
      libwmf-bin fonts-urw-base35 fonts-dejavu-core fonts-liberation
      xvfb xauth x11-apps imagemagick libmagickcore-6.q16-6-extra poppler-utils librsvg2-bin)
# Packages named on the command line are installed too (scripts/install-readers.sh).
pkgs+=("$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
