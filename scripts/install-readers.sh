#!/usr/bin/env bash
# Installs the optional picture readers the picture tests also check against,
# on Debian 12, only when missing: Inkscape and LibreOffice Draw (headless).
# Without them those checks are skipped and say so. libwmf, ImageMagick with
# its metafile reader, librsvg and poppler come with scripts/deps.sh.
set -euo pipefail
exec bash "$(dirname "$0")/deps.sh" inkscape libreoffice-draw-nogui
