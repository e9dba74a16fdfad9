#!/usr/bin/env bash
# The test command's own cost: clones the repository fresh, then runs
# `bash scripts/test` pinned to the given cores, without ccache, and prints wall
# and processor time.
#   bash bench/test_command.sh [cores, default 0,1] [commit, default HEAD] [how, default phases]
# how:
#   phases  each phase (setup, configure, build, gcc, test) alone, one after
#           another: where the time goes. The command itself runs the gcc phase
#           beside the build and the tests, so its wall time is less than the
#           phases' sum.
#   whole   the command as a user runs it, all its phases at once.
#   busy    the command whole twice, each time from a fresh clone: once alone,
#           once beside busy loops, twice as many as the cores and pinned to
#           the same cores, then the second's wall time over the first's. The
#           loops start in this script's session, where the kernel weighs each
#           of them as one of the command's own processes, as it weighs all
#           the processes of one control group (in a container, say), where it
#           groups none by session. GASECU_BENCH_LOOPS=apart starts them in a
#           session of their own, as another user's program on a kernel that
#           gives each session an equal share.
# GASECU_BENCH_KEEP=dir keeps the build's .ninja_log and ctest's timings there
# (for busy, those of the run beside the loops).
# Processor time (user + system) is the figure to compare on a shared machine;
# wall time is what a machine with only those cores would see.
set -euo pipefail
cores="${1:-0,1}"
commit="${2:-HEAD}"
how="${3:-phases}"
case "$how" in phases | whole | busy) ;; *) echo "bench/test_command.sh: how is phases, whole or busy, not $how" >&2; exit 2 ;; esac
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/gasecu-test-command.XXXXXX")"
loops=()
stop_loops() {
  local p
  # the session's whole group where the loops have one, else the loop itself
  for p in "${loops[@]}"; do kill -- "-$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
  for p in "${loops[@]}"; do wait "$p" 2>/dev/null || true; done
  loops=()
}
keep() {
  stop_loops
  if [[ -n "${GASECU_BENCH_KEEP:-}" ]]; then
    mkdir -p "$GASECU_BENCH_KEEP"
    cp "$work/src/build-test/.ninja_log" "$GASECU_BENCH_KEEP/" 2>/dev/null || true
    cp "$work/src/build-test/Testing/Temporary/CTestCostData.txt" "$GASECU_BENCH_KEEP/" 2>/dev/null || true
    cp "$work"/log.* "$GASECU_BENCH_KEEP/" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap keep EXIT

clone() {
  rm -rf "$work/src"
  git clone --quiet --no-local "$repo" "$work/src"
  git -C "$work/src" checkout --quiet --detach "$(git -C "$repo" rev-parse "$commit")"
}
export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER

log="$work/log"
status=0
# run <name> <phases>: the command with those phases, pinned; prints its row
# and leaves its wall and processor seconds in $wall and $cpu
run() {
  if ! /usr/bin/time -f '%e %U %S' -o "$work/time" \
      env GASECU_TEST_PHASES="$2" taskset -c "$cores" bash "$work/src/scripts/test" >"$log.$1" 2>&1; then
    status=1
  fi
  # the last line: /usr/bin/time writes one of its own first when the command failed
  read -r wall user sys < <(tail -n1 "$work/time")
  cpu=$(echo "$user + $sys" | bc)
  printf '%-10s %10.1f %10.1f\n' "$1" "$wall" "$cpu"
  if [[ $status -ne 0 ]]; then
    echo "$1 failed; its last lines:"
    tail -n 30 "$log.$1"
  fi
}
clone
printf '%s on cores %s, %s\n' "$(git -C "$work/src" log -1 --format='%h %s')" "$cores" "$(date -u)"
printf 'load before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %10s %10s\n' run "wall s" "cpu s"
all="setup configure build gcc test"
case "$how" in
  phases)
    total_wall=0 total_cpu=0
    for phase in $all; do
      run "$phase" "$phase"
      total_wall=$(echo "$total_wall + $wall" | bc)
      total_cpu=$(echo "$total_cpu + $cpu" | bc)
      [[ $status -eq 0 ]] || break
    done
    printf '%-10s %10.1f %10.1f   (%d min %02d s wall)\n' total "$total_wall" "$total_cpu" \
      "$(echo "$total_wall / 60" | bc)" "$(echo "$total_wall % 60 / 1" | bc)"
    grep -E 'tests passed|tests failed' "$log.test" 2>/dev/null || true
    ;;
  whole)
    run whole "$all"
    grep -E 'tests passed|tests failed|compile on their own' "$log.whole" || true
    ;;
  busy)
    run alone "$all"
    alone=$wall
    grep -E 'tests passed|tests failed|compile on their own' "$log.alone" || true
    if [[ $status -eq 0 ]]; then
      clone
      n=$(( 2 * $(taskset -c "$cores" nproc) ))
      if [[ "${GASECU_BENCH_LOOPS:-}" == apart ]]; then
        # one session for all of them, as one other program: a session each
        # would weigh each loop as much as the whole command
        setsid taskset -c "$cores" bash -c 'for ((i = 0; i < '"$n"'; i++)); do (while :; do :; done) & done; wait' &
        loops+=($!)
      else
        for ((i = 0; i < n; i++)); do
          taskset -c "$cores" bash -c 'while :; do :; done' &
          loops+=($!)
        done
      fi
      run busy "$all"
      stop_loops
      grep -E 'tests passed|tests failed|compile on their own' "$log.busy" || true
      printf 'beside %d busy loops (%s) the command took %.2f times as long\n' "$n" \
        "${GASECU_BENCH_LOOPS:-this session}" "$(echo "$wall / $alone" | bc -l)"
    fi
    ;;
esac
printf 'load after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
