# Sourced by the benchmarks that share the synthetic history repository:
# ensure_history_repo PATH COMMITS LABEL builds it once with git fast-import
# and rebuilds it only when bench/history_repo.pl changes.
ensure_history_repo() {
  local repo=$1 commits=$2 label=$3
  local stamp=$repo/.quarn-generator
  local generator_sum
  generator_sum=$(sha256sum bench/history_repo.pl | cut -c1-16)
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$generator_sum" ]; then
    return 0
  fi
  echo "$label: generating $repo (once)"
  rm -rf "$repo"
  mkdir -p "$repo"
  git init -q -b main "$repo"
  # A generous heap pad spares fast-import a slow growth in small steps.
  perl bench/history_repo.pl "$commits" | MALLOC_TOP_PAD_=268435456 git -C "$repo" fast-import --quiet
  git -C "$repo" symbolic-ref HEAD refs/heads/main
  git -C "$repo" reset -q --hard main
  # As "git gc" leaves a busy repository: one pack and a commit-graph.
  git -C "$repo" repack -adq
  git -C "$repo" commit-graph write --reachable
  echo "$generator_sum" >"$stamp"
}
