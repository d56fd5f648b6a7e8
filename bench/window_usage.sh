#!/usr/bin/env bash
# Runs the real game under Xvfb with scripted input and prints what it costs: % of one core (from
# /proc), peak RSS, threads, the time from start to the first frame shown, the intervals between
# presented frames (mean, p99, worst, how many over 20 and 33 ms) and the heap allocations per
# frame (any thread's malloc, SDL's and the other C libraries' included), on the title and in a
# run kept alive by moving the pointer. Several configurations run one after the other in one
# Xvfb, so their figures compare side by side; with several rounds, the medians follow.
#
# Usage: bench/window_usage.sh [-s WxHxD] [-t seconds] [-r rounds] [label=build_dir[,VAR=value...]]...
#   default configurations: "default=build" and "renderer=build,SDL_FRAMEBUFFER_ACCELERATION=1"
#   (the GL renderer forced). Add e.g. "main=../main/build" to compare another build.
# Needs Xvfb, xdotool and the build's bench/libpresent_log.so (the first configuration's build).
set -euo pipefail

screen=1920x1080x24
seconds=20
rounds=1
while getopts "s:t:r:" opt; do
  case $opt in
    s) screen=$OPTARG ;;
    t) seconds=$OPTARG ;;
    r) rounds=$OPTARG ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
root="$(cd "$(dirname "$0")/.." && pwd)"
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=("default=build" "renderer=build,SDL_FRAMEBUFFER_ACCELERATION=1")

builddir() { local d="${1#*=}"; d="${d%%,*}"; case $d in /*) echo "$d" ;; *) echo "$root/$d" ;; esac; }
shim="$(builddir "${configs[0]}")/bench/libpresent_log.so"
for t in Xvfb xdotool; do command -v $t >/dev/null || { echo "$t is missing (scripts/setup.sh installs it)" >&2; exit 1; }; done
[ -f "$shim" ] || { echo "no $shim: build the benchmarks first" >&2; exit 1; }

work="$(mktemp -d)"
xpid=""
cleanup() { [ -n "$xpid" ] && kill "$xpid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# Xvfb picks a free display and writes its number to descriptor 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 2>"$work/xvfb.log" &
xpid=$!
exec 3>&-
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
sw=${screen%%x*}; rest=${screen#*x}; sh=${rest%%x*}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
nowns() { date +%s%N; }
lines() { wc -l <"$1"; }

# Intervals between presents from line $2 to line $3 of log $1: count, mean, p99, worst, >20, >33.
intervals() {
  sed -n "$2,$3p" "$1" | awk 'NR > 1 { print ($1 - prev) / 1e6 } { prev = $1 }' | sort -n |
    awk '{ v[NR] = $1; s += $1; if ($1 > 20) a++; if ($1 > 33) b++ }
         END { if (NR == 0) { print "0 - - - - -"; exit }
               i = int(NR * 0.99 + 0.999); if (i > NR) i = NR;
               printf "%d %.2f %.2f %.2f %d %d\n", NR + 1, s / NR, v[i], v[NR], a, b }'
}

# A chain of pointer moves sweeping across the screen for $1 seconds, every 50 ms.
sweep() {
  local n=$(($1 * 20)) args=() x y i
  for ((i = 0; i < n; i++)); do
    x=$((sw / 8 + (i * 37) % (sw * 3 / 4))); y=$((sh * 3 / 4 - (i * 11) % (sh / 4)))
    args+=(mousemove "$x" "$y" sleep 0.05)
  done
  xdotool "${args[@]}"
}

printf '%-10s %-6s %6s %8s %8s %8s %8s %6s %6s %8s\n' config phase "cpu%" presents mean_ms p99_ms worst_ms ">20ms" ">33ms" allocs/f >"$work/phases"
printf '%-10s %10s %12s %8s\n' config window_ms peak_rss_MB threads >"$work/process"

measure() {
  local label="${1%%=*}" setting="${1#*=}" dir env=() log
  log="$work/$label.log"
  rm -f "$log"  # a round before left its own: wait for this run's
  dir="$(builddir "$1")"
  IFS=, read -r -a parts <<<"$setting"
  for kv in "${parts[@]:1}"; do env+=("$kv"); done
  [ -x "$dir/game/quorvex" ] || { echo "no $dir/game/quorvex" >&2; return 1; }
  (cd "$dir/assets" && exec env "${env[@]}" PRESENT_LOG="$log" LD_PRELOAD="$shim" "$dir/game/quorvex") \
    >"$work/$label.out" 2>&1 &
  local pid=$!
  for _ in $(seq 1200); do [ "$(lines "$log" 2>/dev/null || echo 0)" -ge 2 ] && break; sleep 0.05; done
  local start first
  start=$(awk '/^start/ {print $2; exit}' "$log")
  first=$(awk 'NR == 2 { print $1 }' "$log")
  [ -n "$first" ] || { echo "$label: no frame within 60 s" >&2; cat "$work/$label.out" >&2; kill "$pid"; return 1; }
  local window_ms=$(((first - start) / 1000000))
  sleep 1  # past start-up

  local phase t0 c0 l0 t1 c1 l1 mover=""
  for phase in title run; do
    if [ $phase = run ]; then
      xdotool mousemove $((sw / 2)) $((sh / 2)) click 1
      sleep 0.5
      sweep "$seconds" &
      mover=$!
    fi
    t0=$(nowns); c0=$(ticks $pid); l0=$(lines "$log")
    sleep "$seconds"
    t1=$(nowns); c1=$(ticks $pid); l1=$(lines "$log")
    [ -z "$mover" ] || wait "$mover" 2>/dev/null || true
    read -r count mean p99 worst over20 over33 < <(intervals "$log" $((l0 + 1)) "$l1")
    local cpu allocs
    cpu=$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", 100 * c / hz / (t / 1e9) }')
    allocs=$(awk -v a=$((l0 + 1)) -v b="$l1" 'NR == a { x = $2 } NR == b { y = $2 }
      END { if (b > a && x != "" && y != "") printf "%.2f", (y - x) / (b - a); else print "-" }' "$log")
    printf '%-10s %-6s %6s %8s %8s %8s %8s %6s %6s %8s\n' "$label" $phase "$cpu" "$count" "$mean" "$p99" "$worst" "$over20" "$over33" "$allocs" >>"$work/phases"
  done
  local rss threads
  rss=$(awk '/^VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
  threads=$(awk '/^Threads/ {print $2}' "/proc/$pid/status")
  printf '%-10s %10s %12s %8s\n' "$label" "$window_ms" "$rss" "$threads" >>"$work/process"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

for ((r = 0; r < rounds; r++)); do
  for c in "${configs[@]}"; do measure "$c"; done
done
echo "Xvfb $screen, $seconds s per phase, $rounds round(s)"
cat "$work/phases"
echo
cat "$work/process"
if [ "$rounds" -gt 1 ]; then
  # Medians over the rounds, per configuration and phase, in the order they ran.
  echo
  echo "medians of $rounds rounds"
  head -1 "$work/phases"
  awk 'NR > 1 { k = $1 " " $2; if (!(k in n)) order[++m] = k; n[k]++; for (i = 3; i <= 10; i++) v[k, i, n[k]] = $i }
       function median(k, i,   a, j, c, t, x) {
         c = n[k]; for (j = 1; j <= c; j++) a[j] = v[k, i, j] + 0
         for (j = 2; j <= c; j++) { t = a[j]; for (x = j - 1; x >= 1 && a[x] > t; x--) a[x + 1] = a[x]; a[x + 1] = t }
         return c % 2 ? a[(c + 1) / 2] : (a[c / 2] + a[c / 2 + 1]) / 2 }
       END { for (q = 1; q <= m; q++) { k = order[q]; split(k, p, " ")
               printf "%-10s %-6s %6.1f %8d %8.2f %8.2f %8.2f %6g %6g %8.2f\n", p[1], p[2], median(k, 3), median(k, 4),
                      median(k, 5), median(k, 6), median(k, 7), median(k, 8), median(k, 9), median(k, 10) } }' "$work/phases"
fi
