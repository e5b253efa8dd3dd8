#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite with leak checking. Window tests run under Xvfb.
# VANTARO_JOBS sets how many compile jobs run at once (default: every processor); VANTARO_TEST_JOBS the test slots
# (default: three for each compile job, at most twelve). Most tests spend much of their time waiting (their X server, timers,
# the encoder servers and tools they start), so the cores would idle with one test per core; the long, busy
# suites (scripts/test-costs.txt) take two slots each (cmake/VantaroTestSuites.cmake).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTARO_TEST_BUILD_DIR:-$root/build/test}
export VANTARO_JOBS=${VANTARO_JOBS:-$(nproc)}
# At most twelve at once: beyond that the tests' memory and the one X server they share are what run short.
test_jobs=$((3 * VANTARO_JOBS)); [ "$test_jobs" -gt 12 ] && test_jobs=12
test_jobs=${VANTARO_TEST_JOBS:-$test_jobs}
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTARO_SANITIZE=ON -DVANTARO_BUILD_TESTS=ON
# The sanitizer options (leak checking with its suppressions in lsan.supp) are built into the test programs
# themselves (Platform/tests/TestHome.cpp), so ctest run by hand in the build folder answers the same.
export QT_QPA_PLATFORM=offscreen
cd "$build"
xvfb-run -a ctest --output-on-failure --parallel "$test_jobs" --timeout 600 "$@"
# A second pass over the model and window suites with freed memory handed out again at once (the sanitizer's
# quarantine off, as in an optimised build): something still registered under a dead object's address then
# meets the next object made there (docs/architecture.md, "Observers and threads"). Skipped when the command
# was given a selection of its own. The second runs under openbox are left out of it: they run the same
# code as their suites' runs on the bare server.
if [ "$#" -eq 0 ]; then
  reuse='^(KestraneTests|TarnelUITests|SolvaneUITests|VantaroUITests|LumivaneUITests)/'
  reuse+='|^TarnelTests/.*(DVD|Tarnelobject|MethodsFromInterfaceLayer|DSLDisk|VEZIProject)'
  VANTARO_REUSE_ADDRESSES=1 xvfb-run -a ctest --output-on-failure --parallel "$test_jobs" --timeout 600 \
    -R "$reuse" -E 'ReusedAddresses|/Openbox/'
fi
