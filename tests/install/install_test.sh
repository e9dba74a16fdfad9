#!/usr/bin/env bash
# install_test.sh BUILD SETTINGS_TOOL
# Installs the build into a scratch prefix and checks the layout, builds the
# Debian package, checks its dependencies against what the programs load,
# unpacks it into a scratch root and starts the program from there, without a
# display, on the simulated ECU of the package, up to its home page.
set -euo pipefail
build="$1"
settings_tool="$2"
scratch="$(mktemp -d)"
sim_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
app_id=invalid.example.gasecu

# The build's inputs and nothing else that the program does not read.
check_no_build_inputs() {
  local where="$1" found
  for d in diagdb sensordb eobd; do
    [ ! -e "$where/$d" ] || fail "$where holds the build input folder $d"
  done
  found="$(find "$where" -name '*.sql' -o -name '*.py' | head -5)"
  [ -z "$found" ] || fail "$where holds build inputs: $found"
}

# --- cmake --install into a prefix -----------------------------------------
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; fail "cmake --install"; }
for f in bin/gasecu bin/gasecu-sim; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
[ -f "$prefix/lib/gasecu/modules/libgasecu_svg.so" ] || fail "the pictures' drawing module is not installed"
share="$prefix/share/gasecu"
for f in ENGLISH.LFG ITALIANO.LFG ESPANOL.LFG ENGLISH.DFG MARK SOFTWARE CARICATORE START_MAPS VTR_MAPS pictures \
         SENSORI/SENSORIQKD.MDB SENSORI/EOBD.MDB SENSORI/DIAGNOSTICAQKD.MDB; do
  [ -e "$share/$f" ] || fail "share/gasecu/$f is not installed"
done
check_no_build_inputs "$share"
# the installed data is the build folder's, file for file
diff -r "$build/share/gasecu" "$share" >"$scratch/diff.log" 2>&1 || { head "$scratch/diff.log" >&2; fail "share/gasecu differs from the build's"; }
desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
icon="$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"
for f in "$desktop" "$metainfo" "$icon"; do
  [ -f "$f" ] || fail "$f is not installed"
done
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net --pedantic "$metainfo" >"$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log" >&2; fail "the AppStream file does not validate"; }
exec_cmd="$(sed -n 's/^Exec=//p' "$desktop")"
[ -x "$prefix/bin/${exec_cmd%% *}" ] || fail "the desktop entry's command '$exec_cmd' is not an installed program"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$app_id" ] || fail "the desktop entry names another icon"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "the AppStream file launches another desktop entry"

# --- the Debian package ------------------------------------------------------
# zstd, the quickest: the test's build carries the sanitizers and is large.
(cd "$build" && cpack -G DEB -B "$scratch/package" -D CPACK_DEBIAN_COMPRESSION_TYPE=zstd) >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$(find "$scratch/package" -maxdepth 1 -name 'gasecu_*.deb' -print -quit)"
if [ -z "$deb" ]; then
  fail "no gasecu_*.deb was built"
  exit 1
fi
depends="$(dpkg-deb -f "$deb" Depends)"
declare -A depend_set=()
IFS=',' read -ra parts <<<"$depends"
for p in "${parts[@]}"; do
  name="$(echo "$p" | sed 's/([^)]*)//; s/|.*//' | tr -d ' ')"
  [ -n "$name" ] || continue
  depend_set["$name"]=1
  case "$name" in
    *-dev|*-dev-tools|build-essential|cmake|ninja-build|clang*|g++*) fail "the package depends on the build's $name" ;;
  esac
done
installed="$({ dpkg-query -W -f='${Package} ${Status}\n' "${!depend_set[@]}" 2>/dev/null || true; } | awk '/install ok installed/ { print $1 }')"
for name in "${!depend_set[@]}"; do
  grep -qx -- "$name" <<<"$installed" || fail "the package depends on $name, which is no installed package here"
done
root="$scratch/root"
dpkg -x "$deb" "$root"
# Every library the two programs and the drawing module are linked with, and the Qt plug-ins the
# program needs, come from a package the package depends on (what those
# libraries need in turn their own packages bring). One dpkg -S for them all:
# each call reads the whole package database.
qt_plugins="$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)"
declare -A wanted=() # file -> what needs it
for program in "$root/usr/bin/gasecu" "$root/usr/bin/gasecu-sim" "$root/usr/lib/gasecu/modules/libgasecu_svg.so"; do
  resolved="$(ldd "$program")"
  while read -r needed; do
    lib="$(awk -v n="$needed" '$1 == n && $2 == "=>" { print $3 }' <<<"$resolved")"
    if [ -z "$lib" ] || [ ! -e "$lib" ]; then
      fail "$(basename "$program") needs $needed, which is not found here"
      continue
    fi
    wanted["$(readlink -f "$lib")"]="$(basename "$program")"
  done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done
for plugin in sqldrivers/libqsqlite.so imageformats/libqsvg.so platforms/libqxcb.so; do
  wanted["$(readlink -f "$qt_plugins/$plugin")"]="the Qt plug-in"
done
# a merged /usr: the package database may name a file under /lib or /usr/lib
declare -A owner=()
while IFS= read -r line; do
  pkg="${line%%: /*}"
  file="/${line#*: /}"
  owner["$file"]="${pkg%%:*}"
  owner["${file/#\/usr\/lib\//\/lib\/}"]="${pkg%%:*}"
  owner["${file/#\/lib\//\/usr\/lib\/}"]="${pkg%%:*}"
done < <(queries=("${!wanted[@]}"); dpkg -S "${queries[@]}" "${queries[@]/#\/usr\/lib\//\/lib\/}" 2>/dev/null || true)
for file in "${!wanted[@]}"; do
  pkg="${owner[$file]:-}"
  if [ -z "$pkg" ]; then
    fail "${wanted[$file]} needs $file, which no package holds"
  elif [ -z "${depend_set[$pkg]:-}" ]; then
    fail "${wanted[$file]} needs $file of $pkg, which the package does not depend on"
  fi
done
check_no_build_inputs "$root/usr/share/gasecu"
[ -f "$root/usr/share/applications/$app_id.desktop" ] || fail "the package holds no desktop entry"

# --- the unpacked program: its options without a display ---------------------
gasecu="$root/usr/bin/gasecu"
home="$scratch/home"
mkdir -p "$home"
run_bare() { env -i HOME="$home" PATH=/usr/bin:/bin ASAN_OPTIONS=detect_leaks=0 "$gasecu" "$@"; }
status=0
out="$(run_bare --help 2>"$scratch/help.err")" || status=$?
[ "$status" -eq 0 ] || fail "gasecu --help without a display ended with $status: $(cat "$scratch/help.err")"
for w in --help --version; do
  grep -q -- "$w" <<<"$out" || fail "gasecu --help does not name $w"
done
status=0
out="$(run_bare --version 2>&1)" || status=$?
[ "$status" -eq 0 ] && grep -q '^gasecu [0-9]*\.[0-9][0-9]$' <<<"$out" || fail "gasecu --version: $status, $out"
status=0
run_bare --no-such-option >"$scratch/bad.out" 2>"$scratch/bad.err" || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ended with $status, not 2"
grep -q -- "--no-such-option" "$scratch/bad.err" || fail "an unknown option is not named: $(cat "$scratch/bad.err")"
[ ! -s "$scratch/bad.out" ] || fail "an unknown option wrote to standard output"
[ ! -e "$home/.local/share/gasecu" ] || fail "the options made a data folder"

# --- the unpacked program on its simulated ECU, up to its home page ----------
"$root/usr/bin/gasecu-sim" --parent $$ >"$scratch/sim.out" 2>"$scratch/sim.log" </dev/null &
sim_pid=$!
wait_for() { # seconds command...: polls the command until it succeeds, false once the time is up
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
pty_ready() { [ -n "$(head -n 1 "$scratch/sim.out")" ]; }
wait_for 60 pty_ready || { cat "$scratch/sim.log" >&2; fail "the simulated ECU gave no pseudo-terminal"; exit 1; }
pty="$(head -n 1 "$scratch/sim.out")"
data="$scratch/xdg-data/gasecu"
mkdir -p "$data"
"$settings_tool" "$data"
settings="$(find "$data" -maxdepth 1 -type f -iname '*.INI' -print -quit)"
grep -q '^PORTA=' "$settings" || fail "the default settings hold no port"
sed -i "s#^PORTA=.*#PORTA=$pty\r#" "$settings"
env -i HOME="$home" PATH=/usr/bin:/bin XDG_DATA_HOME="$scratch/xdg-data" XDG_CACHE_HOME="$scratch/xdg-cache" \
  QT_QPA_PLATFORM=offscreen GASECU_PAINT_PROBE=1 ASAN_OPTIONS=detect_leaks=0 \
  "$gasecu" >"$scratch/gasecu.out" 2>"$scratch/gasecu.err" </dev/null &
program_pid=$!
painted() { grep -q '^painted ' "$scratch/gasecu.err" || ! kill -0 "$program_pid" 2>/dev/null; }
wait_for 120 painted || true
kill -0 "$program_pid" 2>/dev/null || { cat "$scratch/gasecu.err" >&2; fail "the installed program ended"; exit 1; }
grep -q '^painted ' "$scratch/gasecu.err" || { cat "$scratch/gasecu.err" >&2; fail "the installed program drew nothing in 120 s"; exit 1; }
# once the home page is drawn the start seeds the rest: every shipped file
missing_seed() {
  (cd "$root/usr/share/gasecu" && find . -type f) | while read -r f; do
    [ -e "$data/$f" ] || { echo "$f"; break; }
  done
}
shipped_count="$(find "$root/usr/share/gasecu" -type f | wc -l)"
seeded() { [ "$(find "$data" -type f | wc -l)" -gt "$shipped_count" ] && [ -z "$(missing_seed)" ]; }
wait_for 120 seeded || fail "the data folder was not seeded in 120 s: $(missing_seed) is missing"
check_no_build_inputs "$data"
kill -0 "$program_pid" 2>/dev/null || fail "the installed program ended on its home page"
# the pictures of the home page were drawn: the drawing module was found
[ -n "$(find "$scratch/xdg-cache/gasecu/pictures" -type f 2>/dev/null | head -1)" ] || fail "the home page drew no picture"
if grep -q 'cannot load' "$scratch/gasecu.err"; then
  fail "the installed program is missing a part: $(grep 'cannot load' "$scratch/gasecu.err" | head -1)"
fi
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""
if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "installed, packaged and started: $(basename "$deb")"
