#!/usr/bin/env bash
# A database generator run again after one stopped half-way leaves none of the
# stopped run's temporaries beside its outputs, and touches no other file's.
set -uo pipefail
tool="${1:?generator}"
sql="${2:?script}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

out="$tmp/SENSORI"
mkdir "$out"
# what a stopped run leaves: its write's temporary, a repair's and its journal
printf 'half' >"$out/.EOBD.MDB.gasecu-a1B2c3"
printf 'half' >"$out/.EOBD_RVM.MDB.gasecu-Zz09Aa"
printf 'half' >"$out/.EOBD.MDB.gasecu-repair-Qq11Ww"
printf 'half' >"$out/.EOBD.MDB.gasecu-repair-Qq11Ww-journal"
# another generator's write under way in the same folder, and a file of nobody's
printf 'busy' >"$out/.SENSORI.MDB.gasecu-b2C3d4"
printf 'mine' >"$out/.EOBD.MDB.notes"
# a user's hidden file shaped like an old temporary carries no mark: it stays
printf 'mine' >"$out/.EOBD.MDB.ABC123"

env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen "$tool" "$out/EOBD.MDB" "$out/EOBD_RVM.MDB" -- "$sql" \
  || fail "exit $?"
[ -s "$out/EOBD.MDB" ] || fail "EOBD.MDB not written"
[ -s "$out/EOBD_RVM.MDB" ] || fail "EOBD_RVM.MDB not written"
for f in .EOBD.MDB.gasecu-a1B2c3 .EOBD_RVM.MDB.gasecu-Zz09Aa .EOBD.MDB.gasecu-repair-Qq11Ww .EOBD.MDB.gasecu-repair-Qq11Ww-journal; do
  [ ! -e "$out/$f" ] || fail "$f left in place"
done
[ -e "$out/.SENSORI.MDB.gasecu-b2C3d4" ] || fail "another output's temporary was removed"
[ -e "$out/.EOBD.MDB.notes" ] || fail "a file that is no temporary was removed"
[ -e "$out/.EOBD.MDB.ABC123" ] || fail "an unmarked hidden file was removed"
leftover="$(find "$out" -name '.EOBD*' ! -name '.EOBD.MDB.notes' ! -name '.EOBD.MDB.ABC123')"
[ -z "$leftover" ] || fail "temporaries after the run: $leftover"

[ "$failures" -eq 0 ] && echo "generator leftovers: ok"
exit "$failures"
