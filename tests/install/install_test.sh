#!/usr/bin/env bash
# install_test.sh BUILD SETTINGS_TOOL
# Installs the build into a scratch prefix and checks the layout; starts the
# installed program without a display on its simulated ECU, up to its home
# page, then installs a newer version over it and starts it again. Beside
# that, builds the Debian package as the README does, lints it, checks its
# dependencies against what the programs load, unpacks it into a scratch root
# and asks the unpacked programs their options.
set -euo pipefail
build="$1"
settings_tool="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scratch="$(mktemp -d)"
sim_pid=""
program_pid=""
package_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  [ -n "$package_pid" ] && kill "$package_pid" 2>/dev/null && wait "$package_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
# one line a failure, from this shell and from the package's, which runs beside it
fail() { echo "FAIL: $*" >&2; echo "${*//$'\n'/ }" >>"$scratch/failures"; }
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

home="$scratch/home"
mkdir -p "$home"

# --- the Debian package, beside the rest (the test's build is large) ---------
# Built as the README builds it, and lintian has nothing to say of it
# (lint_package.sh: as an ordinary user, on a copy any user may read).
package_checks() {
(cd "$build" && cpack -G DEB -B "$scratch/package") >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$(find "$scratch/package" -maxdepth 1 -name 'gasecu_*.deb' -print -quit)"
if [ -z "$deb" ]; then
  fail "no gasecu_*.deb was built"
  return
fi
echo "$(basename "$deb")" >"$scratch/deb-name"
bash "$here/lint_package.sh" "$deb" >"$scratch/lintian.log" 2>"$scratch/lintian.err" &
local lint_pid=$!
version="$(dpkg-deb -f "$deb" Version)"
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
run_bare_program() { local p="$1"; shift; env -i HOME="$home" PATH=/usr/bin:/bin ASAN_OPTIONS=detect_leaks=0 "$root/usr/bin/$p" "$@"; }
run_bare() { run_bare_program gasecu "$@"; }
status=0
out="$(run_bare --help 2>"$scratch/help.err")" || status=$?
[ "$status" -eq 0 ] || fail "gasecu --help without a display ended with $status: $(cat "$scratch/help.err")"
for w in --help --version; do
  grep -q -- "$w" <<<"$out" || fail "gasecu --help does not name $w"
done
# Both programs answer alike, and spell the version as the package, the
# AppStream file and the manual pages do: major.minor, two digits.
grep -qx '[0-9]*\.[0-9][0-9]' <<<"$version" || fail "the package's version $version is not major.minor with two digits"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" \
  || fail "the AppStream file's release is not $version"
for program in gasecu gasecu-sim; do
  status=0
  out="$(run_bare_program "$program" --version 2>&1)" || status=$?
  [ "$status" -eq 0 ] && [ "$(head -n 1 <<<"$out")" = "$program $version" ] || fail "$program --version: $status, $out"
  status=0
  out="$(run_bare_program "$program" --help 2>&1)" || status=$?
  [ "$status" -eq 0 ] && grep -q -- "--version" <<<"$out" || fail "$program --help: $status, $out"
  status=0
  run_bare_program "$program" --no-such-option >"$scratch/bad.out" 2>"$scratch/bad.err" || status=$?
  [ "$status" -eq 2 ] || fail "$program: an unknown option ended with $status, not 2"
  grep -q -- "--no-such-option" "$scratch/bad.err" || fail "$program: an unknown option is not named: $(cat "$scratch/bad.err")"
  [ ! -s "$scratch/bad.out" ] || fail "$program: an unknown option wrote to standard output"
  zcat "$root/usr/share/man/man1/$program.1.gz" | head -n 1 | grep -q "\"gasecu $version\"" \
    || fail "the manual page of $program names another version"
done
[ ! -e "$home/.local/share/gasecu" ] || fail "the options made a data folder"
local lint_status=0
wait "$lint_pid" || lint_status=$?
case "$lint_status" in
  0) ;;
  1) cat "$scratch/lintian.log" >&2; fail "lintian has findings on $(basename "$deb")" ;;
  3) echo "NOTE: lintian could not check $(basename "$deb"): $(cat "$scratch/lintian.err")" >&2 ;;
  *) fail "the lint of $(basename "$deb") ended with $lint_status: $(cat "$scratch/lintian.err")" ;;
esac
}
package_checks >"$scratch/package.log" 2>&1 &
package_pid=$!

# --- the installed program on its simulated ECU, up to its home page ---------
# Then a newer version installed over it, as dpkg replaces files (a new file
# renamed over the old), while the user has changed a setting, a language
# file and the sensor database: the second start uses the new data and keeps
# the user's.
"$prefix/bin/gasecu-sim" --parent $$ >"$scratch/sim.out" 2>"$scratch/sim.log" </dev/null &
sim_pid=$!
gasecu="$prefix/bin/gasecu"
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
cache="$scratch/xdg-cache/gasecu/pictures"
mkdir -p "$data"
"$settings_tool" "$data"
settings="$(find "$data" -maxdepth 1 -type f -iname '*.INI' -print -quit)"
grep -q '^PORTA=' "$settings" || fail "the default settings hold no port"
sed -i "s#^PORTA=.*#PORTA=$pty\r#" "$settings"
shipped="$prefix/share/gasecu"
replace() { # file bytes-from: a shipped file replaced as a package replaces it
  cp "$2" "$1.dpkg-new" && mv "$1.dpkg-new" "$1"
}
# The version installed first has no RigaComando/VERSIONE text in Italian:
# the newer one adds it.
sed '/^VERSIONE=/d' "$shipped/ITALIANO.LFG" >"$scratch/italiano-old"
cp "$shipped/ITALIANO.LFG" "$scratch/italiano-new"
replace "$shipped/ITALIANO.LFG" "$scratch/italiano-old"
start_program() { # log: starts the unpacked program, up to its first paint
  env -i HOME="$home" PATH=/usr/bin:/bin XDG_DATA_HOME="$scratch/xdg-data" XDG_CACHE_HOME="$scratch/xdg-cache" \
    QT_QPA_PLATFORM=offscreen GASECU_PAINT_PROBE=1 ASAN_OPTIONS=detect_leaks=0 \
    "$gasecu" >"$scratch/gasecu.out" 2>"$1" </dev/null &
  program_pid=$!
  painted() { grep -q '^painted ' "$1" || ! kill -0 "$program_pid" 2>/dev/null; }
  wait_for 120 painted "$1" || true
  kill -0 "$program_pid" 2>/dev/null || { cat "$1" >&2; fail "the installed program ended"; exit 1; }
  grep -q '^painted ' "$1" || { cat "$1" >&2; fail "the installed program drew nothing in 120 s"; exit 1; }
}
# An end the system asks (SIGTERM, SIGHUP as the session goes, SIGINT) removes
# the map work files and the lock, and nothing else.
stop_program() { # signal
  : >"$data/OWLMAPPA.TMP"
  : >"$data/OWLDIAGNOSI.TMP"
  [ -e "$data/gasecu.lock" ] || fail "the running program holds no lock"
  local status=0
  kill -"$1" "$program_pid"
  wait "$program_pid" 2>/dev/null || status=$?
  program_pid=""
  [ "$status" -eq $((128 + $(kill -l "$1"))) ] || fail "SIG$1 ended the program with $status"
  for f in OWLMAPPA.TMP OWLDIAGNOSI.TMP gasecu.lock; do
    [ ! -e "$data/$f" ] || fail "the program's end by SIG$1 left $f"
  done
}
# A shipped file's copy in the data folder, whatever its case, holds the shipped bytes.
same_as_shipped() { cmp -s "$shipped/$1" "$data/$1"; }
start_program "$scratch/gasecu.err"
# once the home page is drawn the start seeds the rest: every shipped file
# (the history of their hashes stays in the shipped data)
[ -s "$shipped/shipped-history" ] || fail "the shipped data hold no history of their hashes"
missing_seed() {
  (cd "$shipped" && find . -type f ! -path ./shipped-history) | while read -r f; do
    [ -e "$data/$f" ] || { echo "$f"; break; }
  done
}
shipped_count="$(find "$shipped" -type f | wc -l)"
seeded() { [ "$(find "$data" -type f | wc -l)" -gt "$shipped_count" ] && [ -z "$(missing_seed)" ]; }
wait_for 120 seeded || fail "the data folder was not seeded in 120 s: $(missing_seed) is missing"
check_no_build_inputs "$data"
kill -0 "$program_pid" 2>/dev/null || fail "the installed program ended on its home page"
# the pictures of the home page were drawn: the drawing module was found
drawn() { [ -n "$(find "$cache" -type f 2>/dev/null | head -1)" ]; }
wait_for 120 drawn || fail "the home page drew no picture"
if grep -q 'cannot load' "$scratch/gasecu.err"; then
  fail "the installed program is missing a part: $(grep 'cannot load' "$scratch/gasecu.err" | head -1)"
fi
stop_program HUP

# The user's changes: the language setting, a text of his language, a row of
# his own in the sensor database.
sed -i "s#^\[IMPOSTAZIONI\]\r\$#[IMPOSTAZIONI]\r\nLingua=ITALIANO\r#" "$settings"
grep -q '^Lingua=ITALIANO' "$settings" || printf '[IMPOSTAZIONI]\r\nLingua=ITALIANO\r\n' >>"$settings"
sed -i 's/^USO=.*/USO=Uso in officina: %1 [opzione]\r/' "$data/ITALIANO.LFG"
sensors="SENSORI/SENSORIQKD.MDB"
sqlite3 "$data/$sensors" "CREATE TABLE OFFICINA (NOTA TEXT); INSERT INTO OFFICINA VALUES ('nostra')"
cp "$data/ITALIANO.LFG" "$scratch/italiano-user"
cp "$data/$sensors" "$scratch/sensors-user"
ls "$cache" | sort >"$scratch/drawings-before"

# The newer version: the Italian texts with their new key, a new English
# text, changed databases, a new loader, a changed background picture.
replace "$shipped/ITALIANO.LFG" "$scratch/italiano-new"
sed 's/^AIUTO=.*/AIUTO=print these options, then end\r/' "$shipped/ENGLISH.LFG" >"$scratch/english-new"
replace "$shipped/ENGLISH.LFG" "$scratch/english-new"
for db in "$sensors" SENSORI/DIAGNOSTICAQKD.MDB; do
  cp "$shipped/$db" "$scratch/db-new"
  sqlite3 "$scratch/db-new" "CREATE TABLE NUOVA_VERSIONE (N INTEGER)"
  replace "$shipped/$db" "$scratch/db-new"
done
cp "$(find "$shipped/CARICATORE" -type f | head -n 1)" "$shipped/CARICATORE/KER-NEW0001.S19"
background="$(grep -l '<svg' "$shipped"/pictures/background_*.svg | head -n 1)"
sed 's/<svg /<svg data-version="newer" /' "$background" >"$scratch/picture-new"
for b in "$shipped"/pictures/background_*.svg; do replace "$b" "$scratch/picture-new"; done

start_program "$scratch/gasecu2.err"
# A warning at the start is a box that holds the start before its window:
# the copies made once the window is drawn show that none came.
upgraded() {
  same_as_shipped ENGLISH.LFG && same_as_shipped SENSORI/DIAGNOSTICAQKD.MDB \
    && same_as_shipped CARICATORE/KER-NEW0001.S19 && same_as_shipped "pictures/$(basename "$background")"
}
wait_for 120 upgraded || fail "the newer version's data did not reach the data folder in 120 s"
cmp -s "$data/ITALIANO.LFG" "$scratch/italiano-user" || fail "the upgrade replaced the user's language file"
cmp -s "$data/$sensors" "$scratch/sensors-user" || fail "the upgrade replaced the user's sensor database"
grep -q '^Lingua=ITALIANO' "$settings" || fail "the upgrade lost the user's language setting"
drawn_anew() { [ -n "$(comm -13 "$scratch/drawings-before" <(ls "$cache" | sort))" ]; }
wait_for 120 drawn_anew || fail "the newer background picture was not drawn"
stop_program TERM
# His texts, and the one his file lacks from the newer version's.
run_help() { env -i HOME="$home" PATH=/usr/bin:/bin XDG_DATA_HOME="$scratch/xdg-data" ASAN_OPTIONS=detect_leaks=0 "$gasecu" --help; }
help="$(run_help 2>&1)" || fail "gasecu --help after the upgrade: $help"
grep -q '^Uso in officina: ' <<<"$help" || fail "gasecu --help does not show the user's text: $help"
grep -q -- "--version *$(sed -n 's/^VERSIONE=//p' "$scratch/italiano-new" | tr -d '\r')" <<<"$help" \
  || fail "gasecu --help does not take the text the user's file lacks from the shipped one: $help"
# Ctrl+C in a terminal ends it as cleanly
start_program "$scratch/gasecu3.err"
stop_program INT

wait "$package_pid" || true
package_pid=""
cat "$scratch/package.log" >&2
if [ -s "$scratch/failures" ]; then
  echo "$(wc -l <"$scratch/failures") failure(s)" >&2
  exit 1
fi
echo "installed, started, upgraded, packaged and linted: $(cat "$scratch/deb-name")"
