#!/usr/bin/env bash
# A session played in the window (under Xvfb, driven with xdotool) and recorded with --record,
# minimised for a while in the middle, then replayed headless from the recording, must leave the
# same save and the same analytics.
# Skips (exit 77) where there is no X server to run the window on or no xdotool to drive it.
# Usage: record_replay_window.sh QUORVANE_BINARY
set -euo pipefail

bin=${1:?usage: record_replay_window.sh QUORVANE_BINARY}
frames=600

if [ -z "${QUORVANE_RR_INNER:-}" ]; then
  for tool in xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup installs it)"; exit 77; }
  done
  if command -v xvfb-run >/dev/null; then
    # A private server: the test never opens a window on someone's desktop.
    QUORVANE_RR_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1400x24" "$0" "$@"
  elif [ -n "${DISPLAY:-}" ]; then
    QUORVANE_RR_INNER=1 exec "$0" "$@"
  fi
  echo "skipped: no X server (install xvfb, or set DISPLAY)"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-rr.XXXXXX")
game_pid=
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work/window.log" "$work/replay.log" "$work/session.txt"; do [ -s "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
  exit 1
}

# --- the recorded session, in the window ---
# In a sanitized build the window run loads the system's X11, D-Bus and GL driver libraries, whose
# allocations kept until exit LeakSanitizer reports (from modules unloaded by then, so they cannot be
# suppressed by name); leaks stay checked in the headless replay and everywhere else in the suite.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$bin" --record "$work/session.txt" --seed 7 --frames "$frames" \
  --data-dir "$work/window" --analytics "$work/window.jsonl" >"$work/window.log" 2>&1 &
game_pid=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1) || true
[ -n "$win" ] || fail "the game's window did not appear"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 0.5
# Walk with the keys, drag the joystick, press 'continue'.
xdotool keydown w; sleep 0.5; xdotool keyup w
xdotool keydown d; sleep 0.3; xdotool keyup d
# Minimised for a second, as a window manager says it: no frame runs meanwhile, so the recording
# replays all the same.
xprop -id "$win" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN
sleep 1
xprop -id "$win" -remove _NET_WM_STATE
sleep 0.3
xdotool mousemove --window "$win" 300 700 mousedown 1
for i in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove --window "$win" $((300 + i * 12)) $((700 - i * 9))
  sleep 0.04
done
xdotool mouseup 1
xdotool key space
set +e
wait "$game_pid"
status=$?
set -e
game_pid=
[ "$status" -eq 0 ] || fail "the window run exited with $status"

# The recording holds what was driven (else the session ended before the driving did).
for line in "key W down" "key W up" "key D down" "pointer down" "pointer up" "key continue down"; do
  grep -q " $line" "$work/session.txt" || fail "the recording has no '$line'"
done
seed=$(sed -n 's/^# replay: .*--seed \([0-9]*\).*/\1/p' "$work/session.txt")
[ "$seed" = 7 ] || fail "the recording's header names seed '$seed', not 7"

# --- the replay, headless ---
"$bin" --headless --fixed-dt 0.0166667 --seed "$seed" --input "$work/session.txt" --frames "$frames" \
  --data-dir "$work/replay" --analytics "$work/replay.jsonl" >"$work/replay.log" 2>&1 || fail "the replay failed"

[ -s "$work/window/prefs/PlayerData" ] || fail "the window run left no save"
[ -s "$work/window.jsonl" ] || fail "the window run reported no analytics"
diff -r "$work/window/prefs" "$work/replay/prefs" >&2 || fail "the saves differ"
cmp "$work/window.jsonl" "$work/replay.jsonl" >&2 || fail "the analytics differ"
echo "ok: $(grep -vc '^#' "$work/session.txt") recorded events replayed to the same save and analytics"
