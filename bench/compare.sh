#!/usr/bin/env bash
# compare_commits over two commits 5,000 changed files apart (500 of them
# renamed), against the three git diff runs it makes plus its two commit
# lookups, side by side in one hyperfine run. The repository is built once
# with `git fast-import` and kept under build/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
bench_invoke compare
bench_data compare
files=5000

if [ ! -f "$data/built-$files" ]; then
  rm -rf "$repo" "$data"/built-*
  git init -q -b main "$repo"
  awk -v files=$files 'BEGIN {
    for (c = 0; c < 2; c++) {
      print "commit refs/heads/main"
      printf "committer Bench <bench@example.invalid> %d +0000\n", 1700000000 + c
      print "data 6"; print "bench"
      if (c == 1) print "deleteall"
      for (i = 0; i < files; i++) {
        content = ""
        for (l = 0; l < 30; l++) content = content sprintf("line %d of file %d\n", l, i)
        if (c == 1) content = content "one more line\n"
        path = sprintf("dir%03d/file%05d.txt", int(i / 50), i)
        if (c == 1 && i % 10 == 0) path = sprintf("moved/file%05d.txt", i)
        printf "M 100644 inline %s\ndata %d\n%s\n", path, length(content), content
      }
    }
  }' | git -C "$repo" fast-import --quiet
  git -C "$repo" reset -q --hard main
  touch "$data/built-$files"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
from=$(git -C "$repo" rev-parse main~1)
to=$(git -C "$repo" rev-parse main)
{
  echo "git -C '$repo' rev-parse --show-toplevel >/dev/null"
  echo "git -C '$repo' rev-parse --verify --quiet 'main~1^{commit}' >/dev/null"
  echo "git -C '$repo' rev-parse --verify --quiet 'main^{commit}' >/dev/null"
  echo "git -C '$repo' diff --name-status -M -z $from $to >/dev/null"
  echo "git -C '$repo' diff --numstat -M -z $from $to >/dev/null"
  echo "git -C '$repo' diff --no-ext-diff --no-textconv -M --unified=1000000 $from $to >/dev/null"
} >"$work/git-runs.sh"
echo "exec '$invoke' compare_commits '{\"path\":\"$repo\",\"from\":\"main~1\",\"to\":\"main\"}' >/dev/null" \
  >"$work/compare.sh"

# Sanity: the renames must be found, or the comparison is unfair.
renamed=$(sh -c "'$invoke' compare_commits '{\"path\":\"$repo\",\"from\":\"main~1\",\"to\":\"main\"}'" |
  grep -o '"status":"renamed"' | wc -l)
echo "compare bench: $files changed files, $renamed renames found"

hyperfine --warmup 2 --runs 10 --export-csv "$work/times.csv" \
  -n compare_commits "sh $work/compare.sh" -n "git runs" "sh $work/git-runs.sh"
awk -F, 'NR == 2 { a = $2 } NR == 3 { b = $2 }
  END { printf "compare bench: compare_commits / git runs = %.3f\n", a / b }' "$work/times.csv"
