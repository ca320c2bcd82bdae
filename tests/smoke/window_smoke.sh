#!/usr/bin/env bash
# The desktop program in a real X server: start it, wait for its window,
# take a screenshot, close it with Esc, and expect a clean exit. Then start
# it again on a folder holding one small JPEG (its stored input folder),
# open the enlarged preview window from the file list's right-click menu,
# take a screenshot of that window once its picture shows, and close the
# program with Esc again.
#
#   window_smoke.sh PROGRAM SCREENSHOT.png [PREVIEW_SCREENSHOT.png]
#
# PREVIEW_SCREENSHOT.png defaults to preview-smoke.png beside SCREENSHOT.png.
# Last, the program starts with German chosen in its store and must show
# its German title; that screenshot is german-smoke.png beside SCREENSHOT.png.
set -euo pipefail
program=$1
shot=$2
preview_shot=${3:-$(dirname "$shot")/preview-smoke.png}

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private display: Xvfb picks a free number and tells it on fd 3. No
# reset when the last client leaves: the program starts twice, and a start
# that meets a resetting server cannot connect.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "smoke: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$work/display")

# Starts the program with its own folders in the scratch folder, not the
# user's, and sets $window to its main window, found by its title (a
# regular expression; the English one unless given).
start_program() {
  local title=${1:-'^Orlin - Contact Sheet Maker$'}
  env -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work/config" "$program" >"$work/app.log" 2>&1 &
  app_pid=$!
  window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    kill -0 "$app_pid" 2>/dev/null || { echo "smoke: the program ended before showing its window"; cat "$work/app.log"; exit 1; }
    sleep 0.1
  done
  [[ -n $window ]] || { echo "smoke: no window within 20 s"; cat "$work/app.log"; exit 1; }
}

# Esc on the main window closes the program, which must exit with 0.
close_program() {
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers Escape
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app_pid" 2>/dev/null; then echo "smoke: Esc did not close the window"; exit 1; fi
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 0 ]] || { echo "smoke: the program exited with $status"; cat "$work/app.log"; exit 1; }
}

# --- The main window ---
start_program
sleep 0.5  # let it paint once
import -window root "$shot"
colours=$(convert "$shot" -format '%k' info:)
(( colours > 8 )) || { echo "smoke: the screenshot is nearly blank ($colours colours)"; exit 1; }
close_program
echo "smoke: window shown, screenshot $shot ($colours colours), closed by Esc"

# --- The enlarged preview window ---
# One small picture whose yellow disc tells that the picture is in the view.
mkdir -p "$work/photos"
convert -size 640x480 xc:skyblue -fill yellow -draw 'circle 320,240 320,90' \
  -fill firebrick -draw 'rectangle 40,40 200,160' -quality 90 "$work/photos/photo.jpg"
# The store the first start wrote at its close: its input folder becomes
# the photo's folder.
store=$work/config/Tarnwick/OrlinIndx.reg
[[ -f $store ]] || { echo "smoke: the program stored no settings at $store"; exit 1; }
grep -q '^"InputFolder"="' "$store" || { echo "smoke: no InputFolder in $store"; cat "$store"; exit 1; }
sed -i "s|^\"InputFolder\"=\".*\"\$|\"InputFolder\"=\"$work/photos\"|" "$store"

start_program
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y: the client area's top left (no window manager)
# The file list is the right pane of the splitter designed at (8, 25) that
# keeps its left and top distances; its first row is just below the top.
# 338 is inside the file list for splitter widths of 330 to 766 pixels.
row_x=$((X + 338))
row_y=$((Y + 34))
preview=""
for attempt in 1 2 3 4 5 6; do
  # Entering the list gives it the lists' menu; a right click on the row
  # selects it and opens the menu at the pointer, its first item being
  # "Enlarged preview...".
  xdotool mousemove --sync "$row_x" "$row_y"
  sleep 0.3
  xdotool click 3
  sleep 0.4
  xdotool mousemove --sync $((row_x + 30)) $((row_y + 10)) click 1
  for _ in $(seq 30); do
    preview=$(xdotool search --onlyvisible --name '^photo\.jpg$' 2>/dev/null | head -n 1 || true)
    [[ -n $preview ]] && break
    sleep 0.1
  done
  [[ -n $preview ]] && break
  echo "smoke: no preview window after attempt $attempt; trying again"
done
[[ -n $preview ]] || { echo "smoke: the preview window did not open"; import -window root "$preview_shot"; cat "$work/app.log"; exit 1; }

# The picture loads off the interface thread: wait until the yellow disc
# covers a share of the window.
yellow=0
for _ in $(seq 50); do
  import -window "$preview" "$preview_shot"
  yellow=$(convert "$preview_shot" -fuzz 15% -fill black +opaque yellow -fill white -opaque yellow \
    -format '%[fx:mean]' info:)
  awk -v y="$yellow" 'BEGIN { exit !(y > 0.02) }' && break
  sleep 0.1
done
awk -v y="$yellow" 'BEGIN { exit !(y > 0.02) }' ||
  { echo "smoke: the preview window shows no picture (yellow share $yellow)"; exit 1; }
size=$(identify -format '%wx%h' "$preview_shot")
close_program
echo "smoke: preview window shown ($size, picture covers $(awk -v y="$yellow" 'BEGIN { printf "%.0f", 100 * y }')% yellow), screenshot $preview_shot, closed by Esc"

# --- Started in German ---
# German chosen as the Language menu stores the choice; the German file
# ships beside the program.
german_shot=$(dirname "$shot")/german-smoke.png
sed -i '/^"Language"=/d' "$store"
echo '"Language"=dword:00000007' >>"$store"
start_program '^Orlin - Kontaktabz'
sleep 0.5
import -window root "$german_shot"
close_program
echo "smoke: started in German, screenshot $german_shot, closed by Esc"
