#!/usr/bin/env bash
# lint_package.sh DEB: lintian's findings on the package, as lintian asks to
# be run: as an ordinary user (nobody, when this runs as root), on a copy in a
# folder of its own that any user may read, started from there, so that a
# build folder only its owner may enter is never on lintian's way.
# Ends 0 with no finding, 1 with findings (lintian's lines on stdout), 3 when
# lintian could not run (its complaint on stderr): that is no finding.
set -uo pipefail
deb="${1:?package}"
command -v lintian >/dev/null || { echo "lintian is not installed" >&2; exit 3; }
place="$(mktemp -d /tmp/gasecu-lint.XXXXXX)" || { echo "no folder for lintian's copy" >&2; exit 3; }
trap 'rm -rf "$place"' EXIT
mkdir "$place/home"
cp "$deb" "$place/" || exit 3
chmod 755 "$place" "$place/home"
chmod 644 "$place/$(basename "$deb")"
run=(lintian)
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$place/home" 2>/dev/null || true
  run=(runuser -u nobody -- "${run[@]}")
fi
status=0
(cd "$place" && env HOME="$place/home" "${run[@]}" "$(basename "$deb")") >"$place/out" 2>"$place/err" || status=$?
# a finding is a line "X: package[ type]: tag ..."; anything else on stdout is lintian talking
findings="$(grep -E '^[EWIPXOCM]: [^ :]+( [a-z]+)?: ' "$place/out")"
if [ -n "$findings" ]; then
  echo "$findings"
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "lintian could not run (status $status): $(head -c 2000 "$place/err") $(head -c 500 "$place/out")" >&2
  exit 3
fi
exit 0
