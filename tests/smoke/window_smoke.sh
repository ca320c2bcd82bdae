#!/usr/bin/env bash
# The desktop program in a real X server: start it, wait for its window,
# take a screenshot, close it with Esc, and expect a clean exit.
#
#   window_smoke.sh PROGRAM SCREENSHOT.png
set -euo pipefail
program=$1
shot=$2

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private display: Xvfb picks a free number and tells it on fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "smoke: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$work/display")

# The program's own folders go to the scratch folder, not the user's.
env -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work/config" "$program" >"$work/app.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name '^Orlin - Contact Sheet Maker$' 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  kill -0 "$app_pid" 2>/dev/null || { echo "smoke: the program ended before showing its window"; cat "$work/app.log"; exit 1; }
  sleep 0.1
done
[[ -n $window ]] || { echo "smoke: no window within 20 s"; cat "$work/app.log"; exit 1; }
sleep 0.5  # let it paint once
import -window root "$shot"
colours=$(convert "$shot" -format '%k' info:)
(( colours > 8 )) || { echo "smoke: the screenshot is nearly blank ($colours colours)"; exit 1; }

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --clearmodifiers Escape
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then echo "smoke: Esc did not close the window"; exit 1; fi
status=0
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || { echo "smoke: the program exited with $status"; cat "$work/app.log"; exit 1; }
echo "smoke: window shown, screenshot $shot ($colours colours), closed by Esc"
