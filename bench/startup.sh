#!/usr/bin/env bash
# Start-up of the real program under Xvfb beside a bare WebKitGTK page
# (bench/bare_webkit_page.cpp), started in turn: time from exec to the main
# page's first script (the bare page's script) with the ratio of the medians,
# also against the bare page with a second page beside it (the floor of a
# program that shows a splash page: each page has a web process of its own),
# the splash hand-over, the process tree's PSS once the main window shows
# and the CPU time the tree used until then. Medians of RUNS pairs (default 5).
# QUARN_BIN picks another build of the program (a comparison of two builds).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}

if [ -z "${QUARN_BENCH_INSIDE:-}" ]; then
  [ -x "${QUARN_BIN:-build/quarn}" ] || { echo "startup: build/quarn is missing; run make build" >&2; exit 1; }
  [ -x build/bare_webkit_page ] || { echo "startup: build/bare_webkit_page is missing; run make bench" >&2; exit 1; }
  export QUARN_BENCH_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$PWD/bench/startup.sh" "$@"
fi

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
export HOME=$sandbox XDG_DATA_HOME=$sandbox/data XDG_CACHE_HOME=$sandbox/cache

# PSS in KiB of a process and all its descendants.
tree_pss() {
  local pid=$1 total=0 child
  if [ -r "/proc/$pid/smaps_rollup" ]; then
    total=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
  fi
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    total=$((total + $(tree_pss "$child")))
  done
  echo "${total:-0}"
}

# The program logs how long after its exec each step came.
ms_of() { awk -v pattern="$1" '$0 ~ pattern { for (i = 1; i <= NF; i++) if ($i == "ms") { print $(i - 1); exit } }' "$2"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# CPU seconds (user + system) used so far by a process and its descendants.
tree_cpu() {
  local pid=$1 total child
  total=$(awk '{ printf "%d", $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    total=$((total + $(tree_cpu "$child")))
  done
  echo "$total"
}
ticks=$(getconf CLK_TCK)

# How long after its exec the bare page's script ran, started with "$@".
bare_page_ms() { build/bare_webkit_page --exit "$@" | awk '{ for (i = 1; i <= NF; i++) if ($i == "ms") print $(i - 1) }'; }

first_script=()
bare_script=()
beside_script=()
hand_over=()
pss=()
cpu=()
for run in $(seq "$RUNS"); do
  bare_script+=("$(bare_page_ms)")
  beside_script+=("$(bare_page_ms --beside)")
  log=$sandbox/run-$run.log
  "${QUARN_BIN:-build/quarn}" 2>"$log" &
  pid=$!
  for _ in $(seq 300); do
    grep -q "window splashscreen closed" "$log" 2>/dev/null && break
    sleep 0.1
  done
  if ! grep -q "window splashscreen closed" "$log"; then
    echo "startup: run $run did not hand over from the splash window" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  cpu+=("$(($(tree_cpu "$pid") * 1000 / ticks))")
  sleep 1 # let the main window settle before reading memory
  pss+=("$(tree_pss "$pid")")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  first_script+=("$(ms_of "page of window main is running" "$log")")
  hand_over+=("$(ms_of "window splashscreen closed" "$log")")
  echo "run $run: first page script ${first_script[-1]} ms (bare page ${bare_script[-1]} ms," \
    "with a second page ${beside_script[-1]} ms)," \
    "splash hand-over ${hand_over[-1]} ms, CPU until then ${cpu[-1]} ms, PSS $((pss[-1] / 1024)) MiB"
done

script_median=$(printf '%s\n' "${first_script[@]}" | median)
bare_median=$(printf '%s\n' "${bare_script[@]}" | median)
beside_median=$(printf '%s\n' "${beside_script[@]}" | median)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "median of $RUNS: exec to first page script $script_median ms, bare WebKitGTK page $bare_median ms," \
  "ratio $(ratio "$script_median" "$bare_median")x (goal 1.30x); bare page with a second page" \
  "beside it $beside_median ms ($(ratio "$beside_median" "$bare_median")x of the bare page)," \
  "ratio $(ratio "$script_median" "$beside_median")x;" \
  "exec to splash hand-over $(printf '%s\n' "${hand_over[@]}" | median) ms," \
  "CPU until the hand-over $(printf '%s\n' "${cpu[@]}" | median) ms," \
  "process tree PSS $(($(printf '%s\n' "${pss[@]}" | median) / 1024)) MiB"
