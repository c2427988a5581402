#!/usr/bin/env bash
# Memory beside the peer: the whole process tree's PSS with the history of
# the 100,000-commit repository shown, Quarn (started on the repository, in
# the rendering mode it picks) against gitg on the same repository, started
# in turn under one Xvfb display. Each program is read once its tree has
# been idle for a second (or after PEER_SETTLE_LIMIT seconds). Medians of
# RUNS pairs (default 3) and their ratio. gitg is installed by `make bench`
# (scripts/setup --bench); without it only Quarn's figure is printed.
# QUARN_BIN picks another build of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-3}

if [ -z "${QUARN_BENCH_INSIDE:-}" ]; then
  source bench/lib/common.sh
  source bench/lib/history_repo.sh
  [ -x "${QUARN_BIN:-build/quarn}" ] || { echo "peer bench: build/quarn is missing (make build)" >&2; exit 1; }
  commits=${PEER_BENCH_COMMITS:-100000}
  repo=$PWD/build/bench-repos/history-$commits
  ensure_history_repo "$repo" "$commits" peer
  export QUARN_BENCH_INSIDE=1 PEER_REPO=$repo
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$PWD/bench/peer.sh" "$@"
fi

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
export HOME=$sandbox XDG_DATA_HOME=$sandbox/data XDG_CACHE_HOME=$sandbox/cache \
  XDG_CONFIG_HOME=$sandbox/config
limit=${PEER_SETTLE_LIMIT:-60}

tree_pids() {
  local pid=$1 child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do tree_pids "$child"; done
}
tree_pss() {
  local total=0 pid
  for pid in $(tree_pids "$1"); do
    [ -r "/proc/$pid/smaps_rollup" ] &&
      total=$((total + $(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")))
  done
  echo "$total"
}
tree_ticks() {
  local total=0 pid
  for pid in $(tree_pids "$1"); do
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
# Waits until the tree used under a tenth of a core over a second.
settle() {
  local pid=$1 before after
  for _ in $(seq "$limit"); do
    before=$(tree_ticks "$pid")
    sleep 1
    after=$(tree_ticks "$pid")
    [ $((after - before)) -lt 10 ] && return 0
  done
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

quarn_pss=()
peer_pss=()
for run in $(seq "$RUNS"); do
  log=$sandbox/quarn-$run.log
  "${QUARN_BIN:-build/quarn}" "$PEER_REPO" 2>"$log" &
  pid=$!
  for _ in $(seq 600); do
    grep -q "window splashscreen closed" "$log" 2>/dev/null && break
    sleep 0.1
  done
  settle "$pid"
  quarn_pss+=("$(tree_pss "$pid")")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  line="run $run: quarn $((quarn_pss[-1] / 1024)) MiB"
  if command -v gitg >/dev/null; then
    gitg "$PEER_REPO" >/dev/null 2>&1 &
    pid=$!
    sleep 1
    settle "$pid"
    peer_pss+=("$(tree_pss "$pid")")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    line+=", gitg $((peer_pss[-1] / 1024)) MiB"
  fi
  echo "$line"
done

quarn_median=$(printf '%s\n' "${quarn_pss[@]}" | median)
summary="median of $RUNS: process tree PSS with the history shown, quarn $((quarn_median / 1024)) MiB"
if [ ${#peer_pss[@]} -gt 0 ]; then
  peer_median=$(printf '%s\n' "${peer_pss[@]}" | median)
  summary+=", gitg $((peer_median / 1024)) MiB, ratio"
  summary+=" $(awk -v a="$quarn_median" -v b="$peer_median" 'BEGIN { printf "%.2f", a / b }')x (goal <= 1.00x)"
fi
echo "$summary"
