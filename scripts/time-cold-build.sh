#!/usr/bin/env bash
# Times the test command (.ci/run: set-up, build and the whole suite) as CI runs it, on two cores:
#   cold: a fresh clone, a fresh build folder and an empty compiler cache;
#   warm: a second fresh clone in another folder, with the cache the cold run filled (a new CI
#         checkout on a machine that has built before).
# Prints the build and test times of each run; the logs (the run's output, ninja's and ctest's logs) stay in the
# work folder it names.
# Usage: scripts/time-cold-build.sh [commit (default HEAD)] [cold|warm|both (default both)]
# VANTARO_TIME_CORES picks the cores (default 0,1); VANTARO_TIME_DIR the work folder (default a new one
# under /tmp); a warm-only run needs VANTARO_TIME_DIR of an earlier cold run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse "${1:-HEAD}")
which=${2:-both}
cores=${VANTARO_TIME_CORES:-0,1}
work=${VANTARO_TIME_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/vantaro-time.XXXXXX")}
mkdir -p "$work/ccache"
# CI finds the shared tools beside the clone; so do these clones.
shared=$(cd "$root/.." && pwd)/shared
[ -d "$shared" ] || shared=${VANTARO_SHARED_DIR:-/work/shared}
[ -e "$work/shared" ] || ln -sfn "$shared" "$work/shared"

run() {
  local name=$1 dir=$work/$1 log=$work/$1.log start built end rc=0
  rm -rf "$dir"
  git clone -q --no-local "$root" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  start=$(date +%s)
  # Each output line gets the second it appeared, so the build and the test phase can be told apart.
  # The machine may be shared: the processor time of everything the run started (user + system)
  # is printed too, as it depends little on what else runs.
  ( cd "$dir" && CI=true CCACHE_DIR="$work/ccache" taskset -c "$cores" bash .ci/run 2>&1 </dev/null
    rc=$?; times >"$work/$name.times"; tail -n 1 "$work/$name.times" >"$work/$name.cpu"; exit $rc ) |
    while IFS= read -r line; do printf '%s %s\n' "$(date +%s)" "$line"; done >"$log" || rc=$?
  end=$(date +%s)
  built=$(grep -m1 ' Test project ' "$log" | cut -d' ' -f1 || true)
  built=${built:-$end}
  cpu=$(awk '{ t = 0; for (i = 1; i <= 2; ++i) { split($i, a, "m"); t += a[1] * 60 + a[2] } printf "%d", t }' \
        "$work/$name.cpu")
  printf '%-5s %s: build %dm%02ds, tests %dm%02ds, total %dm%02ds, processor time %dm%02ds (exit %d; log %s)\n' \
    "$name" "$(git -C "$root" rev-parse --short "$commit")" \
    $(((built - start) / 60)) $(((built - start) % 60)) $(((end - built) / 60)) $(((end - built) % 60)) \
    $(((end - start) / 60)) $(((end - start) % 60)) $((cpu / 60)) $((cpu % 60)) "$rc" "$log"
  tail -n 3 "$log" | cut -d' ' -f2-
  CCACHE_DIR="$work/ccache" ccache -s 2>/dev/null | grep -E 'Hits|Misses' | head -n 2 || true
  CCACHE_DIR="$work/ccache" ccache -z >/dev/null 2>&1 || true
  # Kept for the per-step and per-test times: ninja's log (start and end of every step) and ctest's.
  cp "$dir/build/test/.ninja_log" "$work/$name.ninja_log" 2>/dev/null || true
  cp "$dir/build/test/Testing/Temporary/LastTest.log" "$work/$name.LastTest.log" 2>/dev/null || true
  rm -rf "$dir/build"
}

echo "Timing $commit on cores $cores in $work"
case $which in
  cold) rm -rf "$work/ccache"/*; run cold ;;
  warm) run warm ;;
  both) rm -rf "$work/ccache"/*; run cold; run warm ;;
  *) echo "unknown run: $which" >&2; exit 2 ;;
esac
