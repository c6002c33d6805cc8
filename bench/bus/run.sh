#!/usr/bin/env bash
# The whole program on a real virtualcan bus, next to a bare counting receiver (the floor).
#
#   bench/bus/run.sh [--rate N] [--dlc N] [--seconds S]
#                    [--layout two-lists|two-lists-dbc|two-lists-graph|two-lists-insight|standard-mix|one-list-filter|none[,...]]
#                    [--simulator] [--no-stall] [--hold MS] [--runs N] [--build DIR] [--out DIR]
#
# Starts a virtualcan server, Telvarin on a virtual display with the layout's settings
# file (connected with F2; in "two-lists" the right list is switched to "Protokoll";
# "two-lists-dbc" is that with busbench.dbc loaded, which names every identifier sent;
# "two-lists-graph" is that with a "Signalverlauf" below the lists following three signals;
# "two-lists-insight" is "two-lists" with a filter, the timing columns and the highlight of
# changed bytes in each list; "standard-mix" is "two-lists" with one instrument of each kind
# below them (gauge, plot, value display, bit lamps) on three of the identifiers sent;
# "one-list-filter" is one "ID Liste" whose filter keeps one of the 64 identifiers sent), the
# floor receiver and a sender of N frames/s with N data bytes for S seconds (--rate 0:
# nobody sends, the idle case). --simulator connects Telvarin to its built-in simulator
# instead (no bus, no floor). CPU is process time from /proc over the sending period plus
# 1.5 s; frames and the window's longest stall come from Telvarin's own counters
# (TELVARIN_BENCH). --no-stall leaves out the stall probe's 10 ms timer, whose wakeups
# are a visible share of a quiet program's CPU. --hold MS holds Telvarin's window thread that
# long, 3 s after the first frame (a busy handler); "rgap" is the longest gap between two reads
# of the adapter while frames flow (ms), "fgap" the same of the floor (what the bus itself
# leaves), "ooo" how many frames (with at least 4 data bytes,
# which carry the sender's sequence number) did not follow the one before. The virtualcan
# port 35468 must be free. Several layouts, separated by commas, take turns in each run.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TELVARIN_BUILD_DIR:-$root/build}"
rate=8771 dlc=8 seconds=10 layout=two-lists simulator=0 stall=1 hold=0 runs=1 out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rate) rate="$2"; shift 2 ;;
    --dlc) dlc="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --layout) layout="$2"; shift 2 ;;
    --simulator) simulator=1; shift ;;
    --no-stall) stall=0; shift ;;
    --hold) hold="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$build/Telvarin" ] && [ -x "$build/bench/bus/busbench" ] \
  || { echo "build first: cmake --build $build --target telvarin busbench" >&2; exit 2; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "needs $tool: apt-get install xvfb xdotool" >&2; exit 2; }
done
out="${out:-$(mktemp -d /tmp/telvarin-busbench.XXXXXX)}"
mkdir -p "$out"
hz=$(getconf CLK_TCK)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

ticks() { # utime + stime of a process, 0 when it is gone
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  stat="${stat##*) }"
  awk '{print $12 + $13}' <<<"$stat"
}
now_ms() { date +%s%3N; }
value() { [ -f "$2" ] && sed -n "s/^$1=//p" "$2" | head -1 || true; }
percent() { awk -v t="$1" -v hz="$hz" -v ms="$2" 'BEGIN { printf "%.1f", 100 * t / hz / (ms / 1000) }'; }

run_once() {
  local n="$1" dir="$out/run$1-$layout"
  rm -rf "$dir"; mkdir -p "$dir"   # no report of an earlier run may be read as this one's
  cp "$build/Telvarin" "$dir/Telvarin"
  sed -e "s/^DongleSerienNr=.*/DongleSerienNr=$([ $simulator = 1 ] && echo SIM00001 || echo VCCAN0)/" \
    -e "s|@BUS_DIR@|$root/bench/bus|" \
    "$root/bench/bus/layout-$layout.ini" >"$dir/Telvarin.ini"
  local life_ms=$(( (seconds + 20) * 1000 ))   # room for a backlog to drain
  pids=()
  if [ $simulator = 0 ]; then
    "$build/bench/bus/busbench" server $((life_ms + 2000)) 2>"$dir/server.err" & pids+=($!)
    sleep 0.5
  fi
  Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$dir/display" 2>/dev/null & local xvfb=$!; pids+=($xvfb)
  for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$dir/display")"
  TELVARIN_BENCH="$dir/telvarin.txt" TELVARIN_BENCH_STALL=$stall TELVARIN_BENCH_HOLD_MS=$hold TELVARIN_BENCH_QUIT_MS=$life_ms "$dir/Telvarin" 2>"$dir/telvarin.err" &
  local telvarin=$!; pids+=($telvarin)
  local wid; wid=$(xdotool search --sync --onlyvisible --name '^Telvarin$' | head -1)
  sleep 1.5
  xdotool windowfocus --sync "$wid" key F2
  if [ "${layout#two-lists}" != "$layout" ] || [ "$layout" = standard-mix ]; then
    # The "Protokoll" button of the right list (window at 670,0 in the MDI area).
    xdotool mousemove --window "$wid" $PROTOKOLL_X $PROTOKOLL_Y click 1
  fi
  if [ "$layout" = standard-mix ]; then
    # The plot's "Aktiv" box, so that it draws.
    xdotool mousemove --window "$wid" $AKTIV_X $AKTIV_Y click 1
  fi
  local floor=0
  if [ $simulator = 0 ]; then
    # With TZ set, as Telvarin sets it: the C library then does not read the time zone
    # file for each frame's time stamp, and the floor is the transport's cost alone.
    TZ="${TZ:-:/etc/localtime}" "$build/bench/bus/busbench" count $(( (seconds + 16) * 1000 )) \
      >"$dir/floor.txt" 2>"$dir/floor.err" & floor=$!; pids+=($floor)
  fi
  sleep 1
  local t0 a0 b0 x0; t0=$(now_ms); a0=$(ticks $telvarin); b0=$([ $floor = 0 ] && echo 0 || ticks $floor); x0=$(ticks $xvfb)
  if [ $simulator = 0 ] && [ "$rate" -gt 0 ]; then
    "$build/bench/bus/busbench" send "$rate" "$dlc" $((seconds * 1000)) >"$dir/sender.txt" 2>"$dir/sender.err"
    sleep 1
  else
    sleep $((seconds + 1))
  fi
  local a1 b1 x1 t1; a1=$(ticks $telvarin); b1=$([ $floor = 0 ] && echo 0 || ticks $floor); x1=$(ticks $xvfb); t1=$(now_ms)
  # Pause ends Telvarin's stall measurement: the screenshot holds up the display.
  xdotool windowfocus --sync "$wid" key Pause
  sleep 0.2
  import -display "$DISPLAY" -window root "$dir/screen.png" 2>/dev/null || true
  wait $telvarin || true
  [ $floor = 0 ] || wait $floor || true
  kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true
  [ $simulator = 1 ] || { kill "${pids[0]}" 2>/dev/null || true; wait "${pids[0]}" 2>/dev/null || true; }
  pids=()

  local span=$((t1 - t0)) stop sent tf ff tlag flag
  stop=$(value stop_ms "$dir/sender.txt"); sent=$(value sent "$dir/sender.txt")
  tf=$(value frames "$dir/telvarin.txt"); ff=$(value frames "$dir/floor.txt")
  tlag=-; flag=-
  if [ -n "$stop" ] && [ "${sent:-0}" -gt 0 ]; then
    tlag=$(( $(value last_batch_ms "$dir/telvarin.txt") - stop ))
    flag=$(( $(value last_ms "$dir/floor.txt") - stop ))
  fi
  printf '%-4s %-22s %7s %7s %7s %6s | %9s %9s %9s | %6s %6s | %6s %8s | %7s %7s %5s\n' \
    "$n" "$([ $simulator = 1 ] && echo simulator || echo "$rate/s dlc $dlc") $layout" \
    "$(percent $((a1 - a0)) $span)" "$([ $floor = 0 ] && echo - || percent $((b1 - b0)) $span)" \
    "$(percent $((x1 - x0)) $span)" \
    "$([ $floor = 0 ] || [ $((b1 - b0)) = 0 ] && echo - || awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) 'BEGIN{printf "%.2f", a/b}')" \
    "${sent:--}" "${tf:--}" "${ff:--}" "$tlag" "$flag" \
    "$(value max_late_ms "$dir/telvarin.txt" | grep . || echo -)" \
    "$(awk -v p="$(value grid_paints "$dir/telvarin.txt")" -v s="$((seconds + 20))" 'BEGIN{printf "%.1f", p/s}')" \
    "$(value read_gap_ms "$dir/telvarin.txt" | grep . || echo -)" "$(value max_gap_ms "$dir/floor.txt" | grep . || echo -)" \
    "$(value order_breaks "$dir/telvarin.txt" | grep . || echo -)"
}

# Where the right list's "Protokoll" button lies in the main window.
PROTOKOLL_X=${PROTOKOLL_X:-779} PROTOKOLL_Y=${PROTOKOLL_Y:-140}
# Where the plot's "Aktiv" box lies in "standard-mix".
AKTIV_X=${AKTIV_X:-270} AKTIV_Y=${AKTIV_Y:-596}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; reports in $out"
printf '%-4s %-22s %7s %7s %7s %6s | %9s %9s %9s | %6s %6s | %6s %8s | %7s %7s %5s\n' \
  run case "Telv%" "floor%" "Xvfb%" ratio sent "Telv rx" "floor rx" "lagT" "lagF" "stall" "gridp/s" "rgap" "fgap" "ooo"
layouts="$layout"
for n in $(seq "$runs"); do
  for layout in ${layouts//,/ }; do run_once "$n"; done
done
