#!/usr/bin/env bash
# What a reading costs: the CPU time the window and `mivora-cli record` spend per
# reading at the line rate (24 readings a second), the window's resident memory
# after start and its CPU per idle minute with the port closed.
#
#   tests/bench/cpu_per_reading.sh [BUILD_DIR]      (default: build)
#
# The window runs under Xvfb with openbox and is switched on through its Tools
# menu with xdotool; meter_feed.py is the meter, on a pseudo-terminal. CPU time is
# the process's own (utime + stime of /proc/PID/stat, every thread); the X
# server's is not counted. Each window row starts a fresh window with a settings
# folder of its own; the large-record rows first fill FILL readings of their signal
# as fast as the window takes them, then measure MEASURE_SECONDS at 24 readings a
# second. The alternating signal (-95, 195, -95, ...) crosses both alarm limits
# with every reading: the costliest trace there is.
#
# Environment: MEASURE_SECONDS (20), FILL (3500), IDLE_SECONDS (60),
# CLI_SECONDS (60), ZOOMS (99: levels of the zoomed row), DISPLAY_NUM (a free one
# when unset), PARTS (what to measure, in order: "start alternate smooth zoomed cli",
# the default, or some of them).
# Needs: Xvfb, openbox, xdotool, python3. Timings vary with the machine; nothing
# here is a test.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
app=$build/bin/mivora
cli=$build/bin/mivora-cli
feed=$here/meter_feed.py
measure_s=${MEASURE_SECONDS:-20}
fill=${FILL:-3500}
idle_s=${IDLE_SECONDS:-60}
cli_s=${CLI_SECONDS:-60}
parts=${PARTS:-start alternate smooth zoomed cli}

for tool in Xvfb openbox xdotool python3; do
  command -v "$tool" >/dev/null || { echo "cpu_per_reading.sh: $tool is missing" >&2; exit 1; }
done
for prog in "$app" "$cli"; do
  [ -x "$prog" ] || { echo "cpu_per_reading.sh: $prog is missing (build first)" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  # Politely, so that Xvfb removes its lock and socket.
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  sleep 0.5
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

die() {
  echo "cpu_per_reading.sh: $*" >&2
  exit 1
}

hz=$(getconf CLK_TCK)
# CPU milliseconds of a process so far: utime + stime, fields 14 and 15 (the
# command name in field 2 may hold spaces, so count from its closing bracket).
cpu_ms() { sed 's/^.*) //' "/proc/$1/stat" | awk -v hz="$hz" '{ print ($12 + $13) * 1000 / hz }'; }
rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

# --- the X server --------------------------------------------------------------
if [ -n "${DISPLAY_NUM:-}" ]; then
  lock=/tmp/.X$DISPLAY_NUM-lock
  [ -e "$lock" ] && kill -0 "$(tr -d ' ' <"$lock")" 2>/dev/null && die "display :$DISPLAY_NUM is in use"
  Xvfb ":$DISPLAY_NUM" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  display=":$DISPLAY_NUM"
else
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=":$(cat "$work/display")"
fi
export DISPLAY=$display
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# --- the meter -------------------------------------------------------------------
feed_pid=""
start_feed() {
  coproc FEED { exec python3 "$feed"; }
  feed_pid=$FEED_PID
  pids+=("$feed_pid")
  read -r device <&"${FEED[0]}" || die "the meter did not start"
}
# Sends one command to the meter and waits for it; prints the frames sent so far.
feed_cmd() {
  local reply
  echo "$*" >&"${FEED[1]}"
  read -r reply <&"${FEED[0]}" || die "the meter stopped"
  echo "${reply#done }"
}
stop_feed() {
  local fd=${FEED[1]:-}
  [ -n "$fd" ] && exec {fd}>&-
  wait "$feed_pid" 2>/dev/null || true
}

# --- the window ------------------------------------------------------------------
win_pid=""
journal=""
start_window() {
  local config=$work/config-$1
  mkdir -p "$config"
  printf '[COMInfo]\nCOM num=3\n[COMDevices]\nCOM3=%s\n' "$device" >"$config/loggerconfig.ini"
  journal=$config/recording.journal
  (cd "$work" && MIVORA_CONFIG_DIR="$config" exec "$app" >"$work/window-$1.log" 2>&1) &
  win_pid=$!
  pids+=("$win_pid")
  wid=$(timeout 30 xdotool search --sync --onlyvisible --pid "$win_pid" --name Mivora | head -n 1) ||
    die "the window did not appear"
  sleep 3  # let it settle: first paints, fonts
}
readings() { python3 "$feed" count "$journal"; }
switch_on() {
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+t
  sleep 0.5
  xdotool key o
  local target
  target=$(readlink -f "$device")
  for _ in $(seq 50); do
    for fd in /proc/"$win_pid"/fd/*; do
      [ "$(readlink "$fd" 2>/dev/null)" = "$target" ] && return 0
    done
    sleep 0.1
  done
  die "the window did not open $device after Tools > On/Off"
}
# Waits until the window has committed `n` readings.
wait_readings() {
  local n=$1 got
  for _ in $(seq 6000); do
    got=$(readings)
    [ "$got" -ge "$n" ] && return 0
    sleep 0.1
  done
  die "the window committed $got of $n readings"
}
stop_window() {
  kill -9 "$win_pid" 2>/dev/null || true
  wait "$win_pid" 2>/dev/null || true
}
# Feeds `command seconds` at the line rate and prints the window's CPU ms per reading.
measure_window() {
  local before c0 c1 sent after
  before=$(readings)
  c0=$(cpu_ms "$win_pid")
  sent=$(feed_cmd "$1" "$2")
  wait_readings "$sent"
  c1=$(cpu_ms "$win_pid")
  after=$(readings)
  ratio "$(awk -v a="$c0" -v b="$c1" 'BEGIN { print b - a }')" "$((after - before))"
}

rows=()
row() { rows+=("$(printf '%-62s %10s' "$1" "$2")"); echo "  $1: $2" >&2; }

# A fresh window: memory after start, an idle minute, then 24 readings/s from empty.
window_start_rows() {
  local c0 c1
  echo "Window: start, memory, idle minute, then 24 readings/s from an empty record" >&2
  start_feed
  start_window small
  row "window resident memory after start (MiB)" "$(rss_mib "$win_pid")"
  c0=$(cpu_ms "$win_pid")
  sleep "$idle_s"
  c1=$(cpu_ms "$win_pid")
  row "window idle CPU per minute, port closed (ms)" \
    "$(awk -v a="$c0" -v b="$c1" -v s="$idle_s" 'BEGIN { printf "%.0f", (b - a) * 60 / s }')"
  switch_on
  row "window CPU per reading, 24/s, smooth, readings 0..$((measure_s * 24)) (ms)" \
    "$(measure_window smooth "$measure_s")"
  stop_window
  stop_feed
}

# A fresh window filled with `signal` at full speed, then measured at 24 readings/s.
window_large_row() {
  local signal=$1 label
  echo "Window: $fill readings at full speed, then $measure_s s of the $signal signal" >&2
  start_feed
  start_window "$signal"
  switch_on
  feed_cmd fill "$fill" "$signal" >/dev/null
  wait_readings "$fill"
  sleep 2
  label="window CPU per reading, 24/s, $signal, readings $fill..$((fill + measure_s * 24)) (ms)"
  row "$label" "$(measure_window "$signal" "$measure_s")"
  stop_window
  stop_feed
}

# Zooms the graph `levels` steps deep with mouse drags over nearly the whole plot
# (the window is 865 x 700; the plot spans x 70..555 and y about 228..605). The
# mouse stays over the plot, so the tracking line is put back with every reading.
zoom_in() {
  local levels=$1 z
  xdotool windowactivate --sync "$wid" >/dev/null 2>&1 || true
  for z in $(seq "$levels"); do
    xdotool mousemove --window "$wid" 80 240 mousedown 1 \
      mousemove --window "$wid" 300 400 mousemove --window "$wid" 545 595
    sleep 0.05
    xdotool mouseup 1
    sleep 0.1
  done
  xdotool mousemove --window "$wid" 300 400
  # SHOT=file.png keeps a picture of the zoomed window, to see the zoom took.
  if [ -n "${SHOT:-}" ] && command -v import >/dev/null; then sleep 1; import -window root "$SHOT"; fi
}

# Like window_large_row, with the alternating signal and the graph zoomed.
window_zoomed_row() {
  local levels=${ZOOMS:-99} label
  echo "Window: $fill readings at full speed, zoomed $levels levels, then $measure_s s alternating" >&2
  start_feed
  start_window zoomed
  switch_on
  feed_cmd fill "$fill" alternate >/dev/null
  wait_readings "$fill"
  zoom_in "$levels"
  sleep 2
  label="window CPU per reading, 24/s, alternate, zoomed $levels levels, readings $fill.. (ms)"
  row "$label" "$(measure_window alternate "$measure_s")"
  stop_window
  stop_feed
}

# Startup is left out: the CPU time counts from the first second of recording.
cli_row() {
  local rec_pid c0 c1 sent lines
  echo "mivora-cli record: $cli_s s at 24 readings/s" >&2
  start_feed
  "$cli" record --device "$device" --out "$work/cli.Mvrlog" >"$work/cli.out" 2>"$work/cli.err" &
  rec_pid=$!
  pids+=("$rec_pid")
  for _ in $(seq 100); do grep -q "^Recording from" "$work/cli.err" && break; sleep 0.1; done
  grep -q "^Recording from" "$work/cli.err" ||
    die "mivora-cli record did not start: $(cat "$work/cli.err")"
  sleep 1
  c0=$(cpu_ms "$rec_pid")
  sent=$(feed_cmd smooth "$cli_s")
  for _ in $(seq 300); do [ "$(wc -l <"$work/cli.out")" -ge "$sent" ] && break; sleep 0.1; done
  c1=$(cpu_ms "$rec_pid")
  lines=$(wc -l <"$work/cli.out")
  row "mivora-cli record CPU per reading, 24/s (ms)" \
    "$(ratio "$(awk -v a="$c0" -v b="$c1" 'BEGIN { print b - a }')" "$lines")"
  kill -TERM "$rec_pid" 2>/dev/null || true
  wait "$rec_pid" 2>/dev/null || true
  stop_feed
}

for part in $parts; do
  case $part in
    start) window_start_rows ;;
    alternate | smooth) window_large_row "$part" ;;
    zoomed) window_zoomed_row ;;
    cli) cli_row ;;
    *) die "unknown part $part (start, alternate, smooth, zoomed, cli)" ;;
  esac
done

echo
printf '%s\n' "${rows[@]}"
