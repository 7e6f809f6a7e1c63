#!/usr/bin/env bash
# Installs the optional picture readers the picture tests also check against,
# on Debian 12, only when missing: Inkscape and LibreOffice Draw (headless).
# Without them those checks are skipped and say so. libwmf, ImageMagick with
# its metafile coder, librsvg and poppler come with scripts/deps.sh.
set -euo pipefail
pkgs=(inkscape libreoffice-draw-nogui)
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
