#!/usr/bin/env bash
# list_worktrees over a main worktree and seven linked ones of 10,000 files
# each (every one with a few changes), against the git runs it needs: the
# root lookup, the list, and one status run per worktree. The repository is
# built once with `git fast-import` and kept under build/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
bench_invoke worktrees
bench_data worktrees
files=10000
linked=7

if [ ! -f "$data/built-$files-$linked" ]; then
  rm -rf "$data"/repo* "$data"/built-*
  git init -q -b main "$repo"
  awk -v files=$files 'BEGIN {
    print "commit refs/heads/main"
    print "committer Bench <bench@example.invalid> 1700000000 +0000"
    print "data 6"; print "bench"
    for (i = 0; i < files; i++) {
      content = sprintf("file %d\n", i)
      printf "M 100644 inline dir%03d/file%05d.txt\ndata %d\n%s\n", int(i / 100), i, length(content), content
    }
  }' | git -C "$repo" fast-import --quiet
  git -C "$repo" reset -q --hard main
  for ((w = 1; w <= linked; w++)); do
    git -C "$repo" worktree add -q --detach "$data/repo-wt$w" main
  done
  for tree in "$repo" "$data"/repo-wt*; do
    echo changed >>"$tree/dir000/file00000.txt"
    mkdir -p "$tree/untracked" && echo new >"$tree/untracked/a.txt"
    git -C "$tree" status -s >/dev/null  # refresh the index stat data once
  done
  touch "$data/built-$files-$linked"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "git -C '$repo' rev-parse --show-toplevel >/dev/null"
  echo "git -C '$repo' worktree list --porcelain -z >/dev/null"
  for tree in "$repo" "$data"/repo-wt*; do
    echo "git -C '$tree' status --porcelain=v1 -z --untracked-files=normal >/dev/null"
  done
} >"$work/git-runs.sh"
echo "exec '$invoke' list_worktrees '{\"path\":\"$repo\"}' >/dev/null" >"$work/list.sh"

counted=$(sh -c "'$invoke' list_worktrees '{\"path\":\"$repo\"}'" | grep -o '"changed_files":2' | wc -l)
echo "worktrees bench: $((linked + 1)) worktrees of $files files, $counted with 2 changes"

hyperfine --warmup 2 --runs 10 --export-json "$work/times.json" \
  -n list_worktrees "sh $work/list.sh" -n "git runs" "sh $work/git-runs.sh"
echo "worktrees bench: list_worktrees / git runs = $(median_ratio "$work/times.json") (goal at most 1.2)"
