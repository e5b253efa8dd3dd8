#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite with leak checking. Window tests run under Xvfb.
# VANTARO_JOBS sets how many compile jobs and tests run at once (default: every processor).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTARO_TEST_BUILD_DIR:-$root/build/test}
export VANTARO_JOBS=${VANTARO_JOBS:-$(nproc)}
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTARO_SANITIZE=ON -DVANTARO_BUILD_TESTS=ON
# intercept_tls_get_addr=0: see "LeakSanitizer and dynamic TLS" in docs/build.md.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:intercept_tls_get_addr=0}
# The few objects that live until the process ends, each with its reason, are listed in lsan.supp.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
cd "$build"
xvfb-run -a ctest --output-on-failure --parallel "$VANTARO_JOBS" --timeout 600 "$@"
