#!/usr/bin/env bash
# Code search and file history through quarn-invoke against the single git
# run they stand for, side by side in one hyperfine run each, on the
# synthetic repository of the history benchmark (100,000 commits with
# merges, 10,000 files), plus the time a cancel takes to stop a search.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/lib/common.sh
bench_invoke inspect
cancel_bench=$PWD/build/inspect_cancel_bench
commits=${HISTORY_BENCH_COMMITS:-100000}
runs=${INSPECT_BENCH_RUNS:-3}
warmup=${INSPECT_BENCH_WARMUP:-1}
repo=$PWD/build/bench-repos/history-$commits

export LC_ALL=C

# The same repository as bench/history.sh, so it is built once.
source bench/lib/history_repo.sh
ensure_history_repo "$repo" "$commits" inspect

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

report=()
search_case() {
  local name=$1 query=$2 pickaxe=$3
  echo "== search_code_introductions: $name"
  hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$results/$name.json" \
    -n "quarn search ($name)" \
    "$invoke search_code_introductions '{\"path\":\"$repo\",\"query\":\"$query\"}'" \
    -n "git log -S" "git -C $repo log --all --reverse --format=%H --no-textconv -i '-S$pickaxe'"
  report+=("search $name: $(median_ratio "$results/$name.json") x git log -S (goal <= 3)")
}
# No commit holds the text: the whole history is walked by git's pickaxe.
search_case "rare" "no such text anywhere" "no such text anywhere"
# Many commits change the count: the walk stops at the 250-match limit.
search_case "frequent" "at 4" "at 4"

echo "== list_file_history, 500 entries of a file changed in 1,000 commits"
hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$results/history.json" \
  -n "quarn list_file_history" \
  "$invoke list_file_history '{\"path\":\"$repo\",\"file\":\"blame/target.txt\",\"limit\":500}'" \
  -n "git log --follow" \
  "git -C $repo log --no-show-signature --decorate=short --pretty=format:%H%x1f%h%x1f%an%x1f%ae%x1f%aI%x1f%D%x1f%P%x1f%s%x1e -n 500 --follow -- blame/target.txt"
report+=("file history: $(median_ratio "$results/history.json") x git log --follow (goal <= 1.5)")

if [ -x "$cancel_bench" ]; then
  echo "== cancel of a running search (time from the cancel to the answer)"
  INSPECT_BENCH_REPO=$repo "$cancel_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true | tee "$results/cancel.txt"
  report+=("cancel: $(awk '/_mean|_median/ {print $1 " " $2 " " $3}' "$results/cancel.txt" | tr '\n' ' ')(goal <= 0.2 s)")
fi

# A two-line text makes every commit a candidate; compared with the pickaxe
# over its first line.
search_case "multi-line" "content of 17\\nnever" "content of 17"

echo "== ratios"
printf '%s\n' "${report[@]}"
