#!/usr/bin/env bash
# git_lfs_status on a working tree of 100,000 files (a clone of the status
# benchmark's repository, made once under build/bench-data/lfs) with git-lfs
# active, one tracked pattern and one large file, against the git runs it
# needs: the root lookup, git-lfs's version, the listing that finds the
# attribute files, the info/attributes path, git-lfs's tracked patterns and
# files, the three filter settings and the pre-push hook's path. First whole
# quarn-invoke processes, then in process (build/commands_bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/status_repo.sh
bench_invoke lfs
command -v git-lfs >/dev/null || { echo "lfs bench: git-lfs is not installed"; exit 0; }
files=100000
bench_data status
ensure_status_repo "$repo" $files
source_repo=$repo
bench_data lfs
if [ ! -f "$data/built-$files" ]; then
  echo "lfs bench: cloning the $files-file repository (once)"
  rm -rf "$repo" "$data"/built-*
  git clone -q "$source_repo" "$repo"
  git -C "$repo" lfs install --local >/dev/null
  git -C "$repo" lfs track '*.bin' >/dev/null
  head -c 100000 /dev/urandom >"$repo/large.bin"
  git -C "$repo" add .gitattributes large.bin
  git -C "$repo" -c user.name=Bench -c user.email=bench@example.invalid commit -q -m lfs
  touch "$data/built-$files"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g="git -C '$repo'"
cat >"$work/git-runs.sh" <<RUNS
$g rev-parse --show-toplevel >/dev/null
git lfs version >/dev/null
$g ls-files -z --cached --others --exclude-standard >/dev/null
$g rev-parse --git-path info/attributes >/dev/null
$g lfs track --json >/dev/null
$g lfs ls-files --long --size --json >/dev/null
$g config --get filter.lfs.process >/dev/null
$g config --get filter.lfs.clean >/dev/null
$g config --get filter.lfs.smudge >/dev/null
$g rev-parse --git-path hooks/pre-push >/dev/null
RUNS
echo "exec '$invoke' git_lfs_status '{\"path\":\"$repo\"}' >/dev/null" >"$work/status.sh"
hyperfine -i --warmup 2 --runs "${LFS_BENCH_RUNS:-15}" --export-json "$work/times.json" \
  -n git_lfs_status "sh $work/status.sh" -n "git runs" "sh $work/git-runs.sh"
echo "lfs bench: git_lfs_status / git runs = $(median_ratio "$work/times.json") (goal at most 1.2)"
QUARN_BENCH_LFS_REPO=$repo build/commands_bench --benchmark_filter='^lfs/'
