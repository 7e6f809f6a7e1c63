#!/usr/bin/env bash
# Builds everything and runs the program's main job: register access to the
# built-in simulated controller box with zyntractl (read the sync offset at
# register 103, then write a register and read it back).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctl=build/tools/zyntractl/zyntractl
echo "== zyntractl --simulate read 103"
"$ctl" --simulate read 103
echo "== zyntractl --simulate write 5 0x1234 read 5 write32 3 800000 read32 3"
"$ctl" --simulate write 5 0x1234 read 5 write32 3 800000 read32 3
