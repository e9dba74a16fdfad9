#!/bin/sh
# Runs a command on a display of its own: a fresh Xvfb on a free display
# number (Xvfb picks it), with no window manager.
set -u
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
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
export QT_QPA_PLATFORM=xcb
"$@"
