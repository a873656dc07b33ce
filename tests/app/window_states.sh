#!/usr/bin/env bash
# The window's full-screen and minimised states on a bare X server (Xvfb, no window manager), driven
# with xdotool and xprop and looked at with xwd:
#   - F11 fills the screen with the whole picture, letterboxed, and a second F11 brings the window
#     back where it was, at its size, the picture whole in it;
#   - while minimised the game runs no frame and sleeps (almost no processor time), and once restored
#     it plays on.
# Skips (exit 77) where a tool is missing (scripts/setup installs them) or there is no X server.
# Usage: window_states.sh QUORVANE_BINARY
set -euo pipefail

bin=${1:?usage: window_states.sh QUORVANE_BINARY}

if [ -z "${QUORVANE_WS_INNER:-}" ]; then
  for tool in xdotool xprop xwininfo xwd python3 xvfb-run; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup installs it)"; exit 77; }
  done
  # A private server without a window manager: nobody but the game sizes its window.
  QUORVANE_WS_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1400x24" "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-ws.XXXXXX")
game_pid=
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/game.log" ] && { echo "--- game.log" >&2; cat "$work/game.log" >&2; }
  exit 1
}

# Starts the game in a window with the given options; sets game_pid and win.
start_game() {
  # In a sanitized build the window run loads the system's X11 and GL libraries, whose allocations
  # kept until exit LeakSanitizer reports.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$bin" --seed 5 --data-dir "$work/data" "$@" >"$work/game.log" 2>&1 &
  game_pid=$!
  win=$(timeout 60 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1) || true
  [ -n "$win" ] || fail "the game's window did not appear"
}

# "X Y WIDTH HEIGHT" of the window on the screen.
geometry() {
  xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF}
                             END{print x, y, w, h}'
}

# Checks that the screen shot in FILE shows the game's 720x1280 picture whole, letterboxed in the
# rectangle X Y WIDTH HEIGHT: black bars around the fitted picture, and the picture's drawn pixels
# reaching every edge of the fit (a zoomed or shifted picture leaves an edge empty or spills into a
# bar). Prints what it found.
whole_picture() {
  python3 - "$@" <<'EOF'
import struct, sys
path, rx, ry, rw, rh = sys.argv[1], *map(int, sys.argv[2:6])
data = open(path, "rb").read()
h = struct.unpack(">25I", data[:100])
header, width, height, order, bpp, stride, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
rmask, gmask, bmask = h[14], h[15], h[16]
if bpp not in (24, 32):
    sys.exit("unexpected %d bits per pixel" % bpp)
size = bpp // 8
pixels = data[header + 12 * ncolors:]

def lit(x, y):
    at = y * stride + size * x
    v = int.from_bytes(pixels[at:at + size], "little" if order == 0 else "big")
    return v & (rmask | gmask | bmask) != 0

# The fit of FitRect::Fit: the largest 720:1280 rectangle, centred.
scale = min(rw / 720, rh / 1280)
fw, fh = round(720 * scale), round(1280 * scale)
fx, fy = rx + (rw - fw) // 2, ry + (rh - fh) // 2
problems = []
# The bars: a sparse grid of the rectangle outside the fit is black.
for y in range(ry, ry + rh, 7):
    for x in range(rx, rx + rw, 7):
        inside = fx + 2 <= x < fx + fw - 2 and fy + 2 <= y < fy + fh - 2
        outside = not (fx - 2 <= x < fx + fw + 2 and fy - 2 <= y < fy + fh + 2)
        if outside and lit(x, y):
            problems.append("drawn pixel in the bars at %d,%d" % (x, y))
            break
    if problems:
        break
# The picture: drawn pixels next to each of its four edges.
def any_lit(points):
    return any(lit(x, y) for x, y in points)
edges = {
    "left": [(fx + 1, y) for y in range(fy, fy + fh, 3)],
    "right": [(fx + fw - 2, y) for y in range(fy, fy + fh, 3)],
    "top": [(x, fy + 1) for x in range(fx, fx + fw, 3)],
    "bottom": [(x, fy + fh - 2) for x in range(fx, fx + fw, 3)],
}
for name, points in edges.items():
    if not any_lit(points):
        problems.append("nothing drawn along the picture's %s edge" % name)
print("picture %dx%d at %d,%d in %dx%d at %d,%d: %s" % (fw, fh, fx, fy, rw, rh, rx, ry, "; ".join(problems) or "whole"))
sys.exit(1 if problems else 0)
EOF
}

shot() { xwd -root -silent -out "$work/$1.xwd"; }

# --- full-screen and back ---
start_game
xdotool windowfocus "$win" 2>/dev/null || true
sleep 2
read -r wx wy ww wh < <(geometry)
shot windowed
whole_picture "$work/windowed.xwd" "$wx" "$wy" "$ww" "$wh" || fail "the window's picture is not whole"

xdotool key F11
sleep 2
read -r fx fy fw fh < <(geometry)
[ "$fx $fy $fw $fh" = "0 0 1280 1400" ] || fail "full-screen, the window is at $fx,$fy ${fw}x$fh, not the screen's 0,0 1280x1400"
shot full
whole_picture "$work/full.xwd" 0 0 1280 1400 || fail "the full-screen picture is not whole"

xdotool key F11
sleep 2
read -r bx by bw bh < <(geometry)
[ "$bx $by $bw $bh" = "$wx $wy $ww $wh" ] || fail "after the second F11 the window is at $bx,$by ${bw}x$bh, not back at $wx,$wy ${ww}x$wh"
shot back
whole_picture "$work/back.xwd" "$bx" "$by" "$bw" "$bh" || fail "the picture back in the window is not whole"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=

# --- minimised ---
# 300 frames are five seconds at 60 a second: the run would end while minimised if frames ran.
start_game --frames 300
# How a window manager says a window is minimised; without one, the test says it the same way.
xprop -id "$win" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
before=$(ticks)
sleep 6
kill -0 "$game_pid" 2>/dev/null || fail "the run ended while minimised: its frames went on"
used=$(( $(ticks) - before ))
hz=$(getconf CLK_TCK)
echo "minimised for 6 s: $used ticks of processor time at $hz a second"
# Rendering alone took more than a whole core here; waiting for events takes next to nothing.
[ $(( used * 100 )) -lt $(( hz * 6 * 10 )) ] || fail "minimised, the game used $used ticks in 6 s (more than 10% of a core)"
xprop -id "$win" -remove _NET_WM_STATE
set +e
timeout 120 tail --pid="$game_pid" -f /dev/null
wait "$game_pid"
status=$?
set -e
game_pid=
[ "$status" -eq 0 ] || fail "restored, the run did not finish cleanly (exit $status)"
echo "ok: full-screen and back on a bare X server, and a minimised window that sleeps"
