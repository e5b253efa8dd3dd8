#!/usr/bin/env bash
# Runs the program's window test on an Xvfb screen of 1600x1000 (xvfb-run's own default screen,
# 640x480x8, is too small for the layouts). Screenshots land in <build>/test-output/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
VANTARO_SHARED_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/VantaroUITests"
