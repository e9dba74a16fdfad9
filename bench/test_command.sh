#!/usr/bin/env bash
# The test command's own cost: clones the repository fresh, then runs each
# phase of `bash scripts/test` (setup, configure, build, gcc, test) pinned to the
# given cores, without ccache, and prints each phase's wall and processor time.
#   bash bench/test_command.sh [cores, default 0,1] [commit, default HEAD]
# GASECU_BENCH_KEEP=dir keeps the build's .ninja_log and ctest's timings there.
# Processor time (user + system) is the figure to compare on a shared machine;
# wall time is what a machine with only those cores would see. Each phase runs
# alone here: the command itself runs the gcc phase beside the build and the
# tests, so its wall time is less than the phases' sum (time the command whole
# for that figure).
set -euo pipefail
cores="${1:-0,1}"
commit="${2:-HEAD}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/gasecu-test-command.XXXXXX")"
keep() {
  if [[ -n "${GASECU_BENCH_KEEP:-}" ]]; then
    mkdir -p "$GASECU_BENCH_KEEP"
    cp "$work/src/build-test/.ninja_log" "$GASECU_BENCH_KEEP/" 2>/dev/null || true
    cp "$work/src/build-test/Testing/Temporary/CTestCostData.txt" "$GASECU_BENCH_KEEP/" 2>/dev/null || true
    cp "$work"/log.* "$GASECU_BENCH_KEEP/" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap keep EXIT

git clone --quiet --no-local "$repo" "$work/src"
git -C "$work/src" checkout --quiet --detach "$(git -C "$repo" rev-parse "$commit")"
export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER

log="$work/log"
total_wall=0 total_cpu=0 status=0
printf '%s on cores %s, %s\n' "$(git -C "$work/src" log -1 --format='%h %s')" "$cores" "$(date -u)"
printf '%-10s %10s %10s\n' phase "wall s" "cpu s"
for phase in setup configure build gcc test; do
  if ! /usr/bin/time -f '%e %U %S' -o "$work/time" \
      env GASECU_TEST_PHASES="$phase" taskset -c "$cores" bash "$work/src/scripts/test" >"$log.$phase" 2>&1; then
    status=1
  fi
  # the last line: /usr/bin/time writes one of its own first when the command failed
  read -r wall user sys < <(tail -n1 "$work/time")
  cpu=$(echo "$user + $sys" | bc)
  printf '%-10s %10.1f %10.1f\n' "$phase" "$wall" "$cpu"
  total_wall=$(echo "$total_wall + $wall" | bc)
  total_cpu=$(echo "$total_cpu + $cpu" | bc)
  if [[ $status -ne 0 ]]; then
    echo "phase $phase failed; its last lines:"
    tail -n 30 "$log.$phase"
    break
  fi
done
printf '%-10s %10.1f %10.1f   (%d min %02d s wall)\n' total "$total_wall" "$total_cpu" \
  "$(echo "$total_wall / 60" | bc)" "$(echo "$total_wall % 60 / 1" | bc)"
grep -E 'tests passed|tests failed' "$log.test" 2>/dev/null || true
exit $status
