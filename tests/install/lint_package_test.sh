#!/usr/bin/env bash
# lint_package_test.sh LINT_SCRIPT: the package's lint from a folder only its
# owner may enter, on a package lying in such a folder: lintian reads the
# package and says what it finds; a lintian that cannot start is no finding,
# and a finding is never taken for that.
set -uo pipefail
lint="${1:?lint_package.sh}"
private="$(mktemp -d)"
chmod 700 "$private"
trap 'rm -rf "$private"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A small package lintian has something to say about (no copyright file):
# its findings show that it read the package.
tree="$private/tree"
mkdir -p "$tree/DEBIAN" "$tree/usr/share/gasecu-lint-probe"
printf 'probe\n' >"$tree/usr/share/gasecu-lint-probe/probe.txt"
cat >"$tree/DEBIAN/control" <<'CONTROL'
Package: gasecu-lint-probe
Version: 1.0
Architecture: all
Maintainer: Probe <probe@example.invalid>
Description: lint probe
 A package for the lint's own test.
CONTROL
# started from inside a private folder, as ctest starts it in a private checkout
mkdir -p "$private/pkg" "$private/work/tests/install"
chmod 700 "$private/pkg" "$private/work"
deb="$private/pkg/gasecu-lint-probe_1.0_all.deb"
dpkg-deb --root-owner-group --build "$tree" "$deb" >/dev/null || { echo "FAIL: dpkg-deb" >&2; exit 1; }
status=0
out="$(cd "$private/work/tests/install" && bash "$lint" "$deb" 2>"$private/err")" || status=$?
[ "$status" -eq 1 ] || fail "the probe package's lint ended $status, not with findings: $out $(cat "$private/err")"
grep -q '^E: gasecu-lint-probe: no-copyright-file' <<<"$out" || fail "lintian did not read the package: $out $(cat "$private/err")"
grep -qi "permission denied\|can't cd" <<<"$out$(cat "$private/err")" && fail "lintian met a private folder: $out $(cat "$private/err")"

# Stand-ins for lintian: one that cannot start, one with a finding.
stubs="$private/bin"
mkdir -p "$stubs"
stub() { # name body
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$stubs/lintian"
  chmod 755 "$stubs" "$stubs/lintian" "$private"
}
stub broken "echo \"Can't locate Lintian/Pool.pm in @INC\" >&2; exit 1"
status=0
out="$(PATH="$stubs:$PATH" bash "$lint" "$deb" 2>"$private/err")" || status=$?
[ "$status" -eq 3 ] || fail "a lintian that cannot start ended the lint with $status, not 3: $out"
grep -q "Pool.pm" "$private/err" || fail "lintian's trouble is not told: $(cat "$private/err")"
stub finding "echo 'W: gasecu: some-tag usr/bin/gasecu'; exit 0"
status=0
out="$(PATH="$stubs:$PATH" bash "$lint" "$deb" 2>"$private/err")" || status=$?
[ "$status" -eq 1 ] && [ "$out" = "W: gasecu: some-tag usr/bin/gasecu" ] || fail "a finding was not told as one: $status, $out"
chmod 700 "$private"
[ "$failures" -eq 0 ] || exit 1
echo "lint: findings told, lintian's trouble apart"
