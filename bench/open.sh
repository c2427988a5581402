#!/usr/bin/env bash
# open_repository_bundle and list_repository_files through quarn-invoke
# against the git runs they stand for, in one hyperfine run each, on the
# synthetic history repository (100,000 commits, 10,000 files) and on a
# repository of 100,000 files. The bundle is compared with the runs before
# its fan-out plus its slowest loader's runs; the listing with all its runs;
# the bundle without the file list (the interface's opening) with `git status`.
# Repositories are generated once and kept under build/bench-repos/.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
bench_invoke open
commits=${OPEN_BENCH_COMMITS:-100000}
file_count=${OPEN_BENCH_FILES:-100000}
runs=${OPEN_BENCH_RUNS:-10}
history_repo=$PWD/build/bench-repos/history-$commits
files_repo=$PWD/build/bench-repos/files-$file_count

export LC_ALL=C

# The same repository as bench/history.sh, so it is built once.
source bench/lib/history_repo.sh
ensure_history_repo "$history_repo" "$commits" open

source bench/lib/files_repo.sh
ensure_files_repo "$files_repo" "$file_count" open
grep -qx ".quarn-generator" "$history_repo/.git/info/exclude" 2>/dev/null || echo ".quarn-generator" >>"$history_repo/.git/info/exclude"

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

log_format='--pretty=format:%x1e%H%x00%h%x00%aI%x00%P%x00%D%x00%an%x00%ae%x00%s%x00'
# What every command runs before its own work: the root and the status.
status_runs() {
  local repo=$1
  printf '%s' "git -C $repo rev-parse --show-toplevel >/dev/null && \
git -C $repo status --porcelain=v1 -b -z --untracked-files=all >/dev/null && \
git -C $repo rev-parse --git-path rebase-merge --git-path rebase-apply \
--git-path CHERRY_PICK_HEAD --git-path MERGE_HEAD >/dev/null"
}
file_runs() {
  local repo=$1
  printf '%s' "git -C $repo ls-files -z -t --cached --deleted >/dev/null && \
git -C $repo ls-files -z --others --exclude-standard >/dev/null"
}
history_runs() {
  local repo=$1
  printf '%s' "git -C $repo log --no-show-signature --no-color --no-ext-diff --branches --remotes --tags HEAD \
--topo-order --decorate=short --name-status -M -z --root '$log_format' --skip 0 -n 100 >/dev/null && \
{ ! git -C $repo show-ref --verify --quiet refs/notes/commits || git -C $repo notes --ref refs/notes/commits list >/dev/null; }"
}

report=()
for repo in "$history_repo" "$files_repo"; do
  name=$(basename "$repo")
  echo "== open_repository_bundle, $name"
  before="$(status_runs "$repo") && git -C $repo rev-parse --verify --quiet 'HEAD^{commit}' >/dev/null"
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$results/bundle-$name.json" \
    -n "quarn open_repository_bundle" "$invoke open_repository_bundle '{\"path\":\"$repo\"}'" \
    -n "git runs, history loader" "sh -c \"$before && $(history_runs "$repo")\"" \
    -n "git runs, file loader" "sh -c \"$before && $(file_runs "$repo")\""
  report+=("open_repository_bundle $name: $(median_ratio "$results/bundle-$name.json") x the slowest loader's git runs (goal <= 1.2)")

  echo "== list_repository_files, $name"
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$results/files-$name.json" \
    -n "quarn list_repository_files" "$invoke list_repository_files '{\"path\":\"$repo\"}'" \
    -n "git runs" "sh -c \"$(status_runs "$repo") && $(file_runs "$repo")\""
  report+=("list_repository_files $name: $(median_ratio "$results/files-$name.json") x its git runs (goal <= 1.3)")

  # The opening the interface makes: everything but the file list, which
  # follows. Its answer holds the changed files.
  echo "== open_repository_bundle without the file list, $name"
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$results/open-$name.json" \
    -n "quarn open_repository_bundle, withFiles false" \
    "$invoke open_repository_bundle '{\"path\":\"$repo\",\"withFiles\":false}'" \
    -n "git status" "git -C $repo status"
  report+=("open_repository_bundle without files $name: $(median_ratio "$results/open-$name.json") x git status (goal <= 1.5)")
done

echo "== ratios"
printf '%s\n' "${report[@]}"
