#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite with leak checking. Window tests run under Xvfb.
# VANTARO_JOBS sets how many compile jobs and tests run at once (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTARO_TEST_BUILD_DIR:-$root/build/test}
export VANTARO_JOBS=${VANTARO_JOBS:-$(nproc)}
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTARO_SANITIZE=ON -DVANTARO_BUILD_TESTS=ON
# The sanitizer options (leak checking with its suppressions in lsan.supp) are built into the test programs
# themselves (Platform/tests/TestHome.cpp), so ctest run by hand in the build folder answers the same.
export QT_QPA_PLATFORM=offscreen
cd "$build"
xvfb-run -a ctest --output-on-failure --parallel "$VANTARO_JOBS" --timeout 600 "$@"
