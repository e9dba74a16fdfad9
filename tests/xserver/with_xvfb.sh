#!/bin/sh
# Runs a command on a display of its own: a fresh Xvfb on a free display
# number (Xvfb picks it), with no window manager, or with the one named by
# the first argument "--wm=NAME" (openbox), started on that display first;
# "--screen=WxHxD" sets the screen (1280x1024x24 unless given).
set -u
wm=
screen=1280x1024x24
while :; do
    case "${1:-}" in
    --wm=*) wm=${1#--wm=}; shift ;;
    --screen=*) screen=${1#--screen=}; shift ;;
    *) break ;;
    esac
done
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
xvfb=$!
wmpid=
trap '[ -n "$wmpid" ] && kill $wmpid 2>/dev/null; kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
i=0
while [ ! -s "$dir/display" ]; do
    i=$((i + 1))
    if [ $i -gt 200 ] || ! kill -0 $xvfb 2>/dev/null; then
        echo "Xvfb did not start:"; cat "$dir/log"; exit 1
    fi
    sleep 0.05
done
DISPLAY=:$(head -n1 "$dir/display")
export DISPLAY
if [ -n "$wm" ]; then
    if ! command -v "$wm" >/dev/null; then
        echo "$wm is not installed (scripts/setup installs it)"; exit 1
    fi
    "$wm" >"$dir/wm.log" 2>&1 &
    wmpid=$!
    # the window manager owns the screen before the program maps a window
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do
        i=$((i + 1))
        if [ $i -gt 200 ] || ! kill -0 $wmpid 2>/dev/null; then
            echo "$wm did not start:"; cat "$dir/wm.log"; exit 1
        fi
        sleep 0.05
    done
fi
export QT_QPA_PLATFORM=xcb
"$@"
