#!/usr/bin/env bash
# get_status on a working tree of 100,000 files with 1,000 changes, against
# the git runs it needs, side by side in one run. The repository is
# built once with `git fast-import` and kept under build/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/status_repo.sh
bench_invoke status
bench_data status
files=100000

ensure_status_repo "$repo" $files

# The same 1,000 changes every time: 700 modified, 150 deleted (50 of them
# moved, which the status pairs as renames) and 100 new untracked files.
git -C "$repo" reset -q --hard main
git -C "$repo" clean -fdq
path_of() { printf 'dir%04d/file%06d.txt' $(($1 / 100)) "$1"; }
for ((k = 0; k < 700; k++)); do echo changed >>"$repo/$(path_of $((k * 100)))"; done
deleted=()
mkdir -p "$repo/moved" "$repo/new"
for ((k = 0; k < 150; k++)); do
  p=$(path_of $((70000 + k * 100)))
  deleted+=("$p")
  if ((k < 50)); then mv "$repo/$p" "$repo/moved/m$k.txt"; else rm "$repo/$p"; fi
done
untracked=()
for ((k = 0; k < 50; k++)); do untracked+=("moved/m$k.txt"); done
for ((k = 0; k < 100; k++)); do echo "new $k" >"$repo/new/n$k.txt"; untracked+=("new/n$k.txt"); done

# Exactly the runs get_status makes: root, status, the pairing's ls-files and
# hash-object, and the four state-file queries.
work=$(mktemp -d)
trap '[ -n "${STATUS_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT
printf '%s\n' "${untracked[@]}" | head -c -1 >"$work/untracked"
{
  echo "git -C '$repo' rev-parse --show-toplevel >/dev/null"
  echo "git -C '$repo' status --porcelain=v1 -b -z --untracked-files=all >/dev/null"
  printf "git -C '%s' --literal-pathspecs ls-files -s -z --" "$repo"
  printf " '%s'" "${deleted[@]}"
  echo " >/dev/null"
  echo "git -C '$repo' hash-object --stdin-paths <'$work/untracked' >/dev/null"
  for name in rebase-merge rebase-apply CHERRY_PICK_HEAD MERGE_HEAD; do
    echo "git -C '$repo' rev-parse --git-path $name >/dev/null"
  done
} >"$work/git-runs.sh"
echo "exec '$invoke' get_status '{\"path\":\"$repo\"}' >/dev/null" >"$work/get-status.sh"

# Sanity: the status must show the pairs, or the comparison is unfair.
renamed=$("$invoke" get_status "{\"path\":\"$repo\"}" | grep -o '"unstaged":"renamed"' | wc -l)
echo "status bench: $files files, 1000 changes, $renamed unstaged renames found"

# Runs alternate (A B, then B A) and the ratio is taken pair by pair, so a
# machine whose speed drifts during the run still gives a fair figure.
runs=${STATUS_BENCH_RUNS:-15}
now() { date +%s%N; }
timed() { local start; start=$(now); sh "$1"; echo $(($(now) - start)); }
for ((i = 0; i < 2; i++)); do sh "$work/get-status.sh"; sh "$work/git-runs.sh"; done
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    a=$(timed "$work/get-status.sh"); b=$(timed "$work/git-runs.sh")
  else
    b=$(timed "$work/git-runs.sh"); a=$(timed "$work/get-status.sh")
  fi
  echo "$a $b"
done >"$work/pairs"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
a_ms=$(awk '{ print $1 / 1e6 }' "$work/pairs" | median)
b_ms=$(awk '{ print $2 / 1e6 }' "$work/pairs" | median)
ratio=$(awk '{ print $1 / $2 }' "$work/pairs" | median)
printf 'status bench: get_status median %.1f ms, git runs median %.1f ms (%d pairs)\n' "$a_ms" "$b_ms" "$runs"
printf 'status bench: get_status / git runs = %.3f, median of paired ratios (goal at most 1.30)\n' "$ratio"
