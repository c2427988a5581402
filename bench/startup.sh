#!/usr/bin/env bash
# Start-up of the real program under Xvfb: time from exec to the main page's
# first script and to the splash hand-over, and the memory (PSS) of the whole
# process tree once the main window shows. Medians of RUNS starts (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}

if [ -z "${QUARN_BENCH_INSIDE:-}" ]; then
  [ -x build/quarn ] || { echo "startup: build/quarn is missing; run make build" >&2; exit 1; }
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

first_script=()
hand_over=()
pss=()
for run in $(seq "$RUNS"); do
  log=$sandbox/run-$run.log
  build/quarn 2>"$log" &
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
  sleep 1 # let the main window settle before reading memory
  pss+=("$(tree_pss "$pid")")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  first_script+=("$(ms_of "page of window main is running" "$log")")
  hand_over+=("$(ms_of "window splashscreen closed" "$log")")
  echo "run $run: first page script ${first_script[-1]} ms, splash hand-over ${hand_over[-1]} ms, PSS $((pss[-1] / 1024)) MiB"
done

echo "median of $RUNS: exec to first page script $(printf '%s\n' "${first_script[@]}" | median) ms," \
  "exec to splash hand-over $(printf '%s\n' "${hand_over[@]}" | median) ms," \
  "process tree PSS $(($(printf '%s\n' "${pss[@]}" | median) / 1024)) MiB"
