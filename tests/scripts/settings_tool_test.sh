#!/usr/bin/env bash
# gasecu-settings writes a missing settings file whole and never touches one it finds.
set -uo pipefail
tool="${1:?gasecu-settings}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A fresh folder gets every section the program's first start writes, so a port set
# afterwards is one key among the rest and not the file's only content.
mkdir "$tmp/fresh"
"$tool" "$tmp/fresh" || fail "exit $? on a fresh folder"
files=("$tmp/fresh"/*)
if [ "${#files[@]}" -ne 1 ] || [ ! -s "${files[0]}" ]; then
  fail "expected one settings file, got: ${files[*]}"
else
  for key in '\[SERIALE\]' 'PORTA=' '\[GRAFICI\]' 'NGrafici=' '\[ULTIMI_PERCORSI\]'; do
    grep -q "$key" "${files[0]}" || fail "fresh file lacks $key"
  done
  name="$(basename "${files[0]}")"

  # Found in another case of its name, a file stays as it is and no second one appears.
  mkdir "$tmp/found"
  lower="$(printf '%s' "$name" | tr '[:upper:]' '[:lower:]')"
  printf '[SERIALE]\r\nPORTA=/dev/ttyUSB0\r\n' >"$tmp/found/$lower"
  cp "$tmp/found/$lower" "$tmp/before"
  "$tool" "$tmp/found" || fail "exit $? on a folder that has a file"
  cmp -s "$tmp/before" "$tmp/found/$lower" || fail "an existing file was rewritten"
  [ "$(ls "$tmp/found" | wc -l)" -eq 1 ] || fail "a second file was written: $(ls "$tmp/found")"
fi

# A folder it cannot write to (here a plain file, which stops root too) is a failure
# the caller sees, with its reason.
: >"$tmp/not-a-folder"
if "$tool" "$tmp/not-a-folder" 2>"$tmp/err"; then fail "success reported on a folder it cannot write"; fi
grep -q "cannot write" "$tmp/err" || fail "no reason given: $(cat "$tmp/err")"
"$tool" 2>/dev/null && fail "no folder given, yet success"

[ "$failures" -eq 0 ] && echo "settings tool: all checks passed"
exit "$failures"
