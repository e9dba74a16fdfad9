#!/usr/bin/env bash
# scripts/setup and scripts/run as a user calls them, and what scripts/test says
# of a failed phase. apt-get and sudo are replaced by recorders so that nothing
# is ever installed from here.
set -uo pipefail
src="${1:?source folder}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

stubs="$tmp/bin"
mkdir -p "$stubs"
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$RECORD"
STUB
cat >"$stubs/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo $*" >>"$RECORD"
"$@"
STUB
chmod +x "$stubs/apt-get" "$stubs/sudo"
export RECORD="$tmp/record"

# With every package installed the set-up does nothing: no update, no install, no
# password prompt. A name that only another package provides never reads as
# installed, so this also proves every name in the list is a real package.
: >"$RECORD"
if ! PATH="$stubs:$PATH" bash "$src/scripts/setup" >"$tmp/out" 2>&1; then
  fail "setup failed on an installed system: $(cat "$tmp/out")"
fi
if [ -s "$RECORD" ]; then
  fail "setup wants to install on a system where it already ran: $(cat "$tmp/out")"
fi

# The one missing package is the one installed, after an update.
cat >"$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg="${!#}"
if [ "$pkg" = "qt6-translations-l10n" ]; then echo "unknown ok not-installed"; exit 1; fi
printf 'install ok installed'
STUB
chmod +x "$stubs/dpkg-query"
: >"$RECORD"
PATH="$stubs:$PATH" bash "$src/scripts/setup" >"$tmp/out" 2>&1 || fail "setup with a missing package failed: $(cat "$tmp/out")"
grep -q "apt-get update" "$RECORD" || fail "no apt-get update before installing: $(cat "$RECORD")"
install_line="$(grep "apt-get install" "$RECORD")"
case "$install_line" in
  *" qt6-translations-l10n") ;;
  *) fail "install line is not for the missing package alone: $install_line" ;;
esac
rm "$stubs/dpkg-query"

# Each edition builds in a folder of its own and runs on a demo folder of its own;
# a plain run is the default edition whatever ran before.
run_folders() { env -u EDITION "$@" bash "$src/scripts/run" --dry-run; }
field() { sed -n "s/^$1: //p"; }
plain="$(run_folders)"
rvm="$(run_folders EDITION=RVM)"
qu="$(run_folders "EDITION=QU DIAGV1 10400")"
plain_again="$(run_folders)"
[ "$(field build <<<"$plain")" = "$src/build" ] || fail "plain run builds in $(field build <<<"$plain")"
[ -z "$(field edition <<<"$plain")" ] || fail "plain run picks edition $(field edition <<<"$plain")"
[ "$(field edition <<<"$rvm")" = "RVM" ] || fail "RVM run picks edition $(field edition <<<"$rvm")"
[ "$plain_again" = "$plain" ] || fail "a plain run after an edition run differs: $plain_again"
for pair in "build" "demo"; do
  a="$(field $pair <<<"$plain")"; b="$(field $pair <<<"$rvm")"; c="$(field $pair <<<"$qu")"
  if [ "$a" = "$b" ] || [ "$a" = "$c" ] || [ "$b" = "$c" ]; then
    fail "editions share a $pair folder: $a / $b / $c"
  fi
  case "$c" in *" "*) fail "a $pair folder with a blank: $c" ;; esac
done

# The test command names the phase that failed, and the gcc check's own words
# come out: a copy of it in a checkout of its own, with cmake, ctest and the
# check replaced by stand-ins that fail where asked (FAIL).
co="$tmp/checkout"
mkdir -p "$co/scripts" "$tmp/test-build"
cp "$src/scripts/test" "$co/scripts/test"
cat >"$co/scripts/test-gcc" <<'STUB'
#!/usr/bin/env bash
if [ "$FAIL" = gcc ]; then echo "planted: a test source does not compile" >&2; exit 1; fi
echo "g++: 1 test sources compile on their own"
STUB
cat >"$stubs/cmake" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = --build ]; then [ "$FAIL" != build ] || { echo "planted: ninja stopped" >&2; exit 1; }
else [ "$FAIL" != configure ] || { echo "planted: CMake Error" >&2; exit 1; }; fi
STUB
cat >"$stubs/ctest" <<'STUB'
#!/usr/bin/env bash
[ "$FAIL" != test ] || { echo "planted: 1 test failed"; exit 8; }
STUB
chmod +x "$stubs/cmake" "$stubs/ctest"
all="configure build gcc test"
# FAIL|phases|what the output must hold ("" for none: the command passes)
while IFS='|' read -r which phases wanted; do
  out="$(FAIL="$which" GASECU_TEST_PHASES="$phases" GASECU_TEST_BUILD="$tmp/test-build" PATH="$stubs:$PATH" \
    bash "$co/scripts/test" 2>&1)"
  status=$?
  if [ -z "$wanted" ]; then
    [ "$status" -eq 0 ] || fail "the test command failed with nothing failing: $out"
    ! grep -q "phase failed" <<<"$out" || fail "the test command names a failed phase with nothing failing: $out"
    continue
  fi
  [ "$status" -ne 0 ] || fail "the test command passed with its $which phase failing: $out"
  grep -qF -- "$wanted" <<<"$out" || fail "with its $which phase failing ($phases), the test command does not say \"$wanted\": $out"
  grep -q "planted" <<<"$out" || fail "the failed $which phase's own words are not shown: $out"
done <<CASES
|$all|
configure|$all|the configure phase failed
build|$all|the build phase failed
test|$all|the test phase failed
test|$all|$tmp/test-build/Testing/Temporary/LastTest.log
gcc|$all|the gcc phase failed
gcc|$all|$tmp/test-build-gcc/check.log
gcc|gcc|the gcc phase failed
CASES

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "scripts: all passed"
