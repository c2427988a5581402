#!/usr/bin/env bash
# list_commits and get_file_blame through quarn-invoke against the git runs
# they stand for, side by side in one hyperfine run each, on a synthetic
# repository of 100,000 commits (with merges) and 10,000 files. The
# repository is generated once with git fast-import and kept under
# build/bench-repos/.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
bench_invoke history
commits=${HISTORY_BENCH_COMMITS:-100000}
runs=${HISTORY_BENCH_RUNS:-10}
repo=$PWD/build/bench-repos/history-$commits

export LC_ALL=C

source bench/lib/history_repo.sh
ensure_history_repo "$repo" "$commits" history

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

log_format='--pretty=format:%x1e%H%x00%h%x00%aI%x00%P%x00%D%x00%an%x00%ae%x00%s%x00'

# Each side is a small script, so both pay the same shell start.
script() {
  local name=$1
  shift
  printf '#!/usr/bin/env bash\nset -e\n%s\n' "$*" >"$results/$name"
  chmod +x "$results/$name"
  echo "$results/$name"
}


report=()
for limit in 100 5000; do
  echo "== list_commits, $limit commits with their files"
  quarn=$(script "quarn-log-$limit" \
    "exec '$invoke' list_commits '{\"path\":\"$repo\",\"limit\":$limit}' >/dev/null")
  # The runs list_commits makes: root, HEAD, the page, the notes ref and its listing.
  git_runs=$(script "git-log-$limit" "
git -C '$repo' rev-parse --show-toplevel >/dev/null
git -C '$repo' rev-parse --verify --quiet 'HEAD^{commit}' >/dev/null
git -C '$repo' log --no-show-signature --no-color --no-ext-diff --branches --remotes --tags HEAD \\
  --topo-order --decorate=short --name-status -M -z --root '$log_format' --skip 0 -n $limit >/dev/null
git -C '$repo' show-ref --verify --quiet refs/notes/commits
git -C '$repo' notes --ref refs/notes/commits list >/dev/null")
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$results/log-$limit.json" \
    -n "quarn list_commits $limit" "$quarn" -n "git runs" "$git_runs"
  report+=("list_commits $limit: $(median_ratio "$results/log-$limit.json") x the git runs (goal <= 1.3)")
done

echo "== get_file_blame, 5,000 lines and 1,000 commits"
quarn=$(script quarn-blame \
  "exec '$invoke' get_file_blame '{\"path\":\"$repo\",\"file\":\"blame/target.txt\"}' >/dev/null")
git_runs=$(script git-blame "exec git -C '$repo' blame --porcelain -- blame/target.txt >/dev/null")
hyperfine -N --warmup 1 --runs "$runs" --export-json "$results/blame.json" \
  -n "quarn get_file_blame" "$quarn" -n "git blame --porcelain" "$git_runs"
report+=("get_file_blame: $(median_ratio "$results/blame.json") x git blame --porcelain (goal <= 1.2)")

echo "== ratios"
printf '%s\n' "${report[@]}"
