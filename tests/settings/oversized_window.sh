#!/bin/bash
# Under openbox on a 1600 x 1000 screen at 200 %: the designed window (1,668 pixels wide at that
# scale) shrinks into the screen with its title bar and close button on it; maximised by the user (a
# double click on the title bar) it starts maximised again, and returns to the same normal frame.
# Usage: oversized_window.sh PROGRAM [SCREENSHOT FOLDER]   (starts its own X server)
set -u
program=$1
shots=${2:-}
. "$(dirname "$0")/../support/frame_geometry.sh"
x11_test_begin
cp "$program" "$work/raschet-dp"
# The later -screen replaces the helper's 1280 x 1024.
framed_display "$work" -screen 0 1600x1000x24

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

start() {
    (cd "$work" && QT_SCALE_FACTOR=2 exec ./raschet-dp 2>>"$work/stderr") &
    pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name "Расчет токов ДП" | head -1)
    [ -n "$win" ] || { echo "the window never appeared"; cat "$work/stderr"; exit 1; }
    sleep 1 # the window manager frames it, the program fits its client area
}
stop() {
    kill -TERM "$pid"
    wait "$pid"
    pid=""
}
maximised() { xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
toggle_maximised() { # a double click on the title bar
    xdotool mousemove 800 10 click --repeat 2 --delay 80 1
    sleep 1
}
stored() { tr -d '\r' <"$work/raschet-dp.ini" | sed -n '/^\[FSize\]/,/^\[/p' | grep = | tr '\n' ' '; }

# 1. No settings: the designed window, shrunk into the screen.
start
frame=$(frame_geometry "$win")
echo "designed window at 200 %: frame $frame"
x=${frame%%,*}; rest=${frame#*,}; y=${rest%% *}; size=${frame#* }; w=${size%x*}; h=${size#*x}
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1600 ] && [ $((y + h)) -le 1000 ] ||
    fail "the frame $frame is not on the 1600 x 1000 screen"
[ "$w" -ge 1580 ] || fail "the frame $frame was shrunk more than the screen asks"
[ -n "$shots" ] && import -window root "$shots/fitted.png"
normal=$frame

# 2. Maximised by the user, then ended: the normal frame under the maximised state is stored.
toggle_maximised
maximised || fail "the double click did not maximise the window"
stop
echo "stored: $(stored)"
[ "$(stored)" = "Width=800 Height=478 Left=0 Top=0 Maximized=1 " ] || fail "not stored as maximised over the normal frame"

# 3. The next start is maximised and returns to the same normal frame.
start
maximised || fail "the window did not start maximised"
[ -n "$shots" ] && import -window root "$shots/maximised.png"
toggle_maximised
maximised && fail "the double click did not return the window to normal"
frame=$(frame_geometry "$win")
echo "back to normal: frame $frame"
[ "$frame" = "$normal" ] || fail "the normal frame $frame is not the one before ($normal)"
stop
[ "$(stored)" = "Width=800 Height=478 Left=0 Top=0 Maximized=0 " ] || fail "stored $(stored)"

[ "$failures" -eq 0 ] && echo "the oversized window fits, and its maximised state is kept" && exit 0
exit 1
