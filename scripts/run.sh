#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds, and starts Vantaro.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTARO_BUILD_DIR:-$root/build/release}
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTARO_BUILD_TESTS=OFF
exec "$build/bin/Vantaro" "$@"
