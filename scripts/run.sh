#!/usr/bin/env bash
# Builds everything and starts the operator window on the built-in simulated
# controller box, measuring at once, so the live sync chart shows without
# hardware. Arguments replace the default options, for a real box:
#   bash scripts/run.sh --com1 /dev/ttyUSB0
# Without a display the window is drawn into build/window.png instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# The compiler cache (when installed) keys objects by paths below the tree, so
# clean clones in other folders reuse them.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
bash scripts/build.sh
app=build/src/app/zyntra-communicator
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--simulate --start)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: drawing the window after 120 samples into build/window.png"
  QT_QPA_PLATFORM=offscreen exec "$app" "${args[@]}" --screenshot build/window.png --samples 120
fi
exec "$app" "${args[@]}"
