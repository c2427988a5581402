#!/usr/bin/env bash
# list_submodules over a repository with 100 checked-out submodules, against
# the git runs it needs: the root lookup, the index listing and one
# .gitmodules read for the owner, then HEAD, status and branch of each
# submodule. Then a submodule_action on one of them against the reading of
# that one record and the action (no listing of the others): whole
# quarn-invoke processes, then in process (build/commands_bench). Built once
# under build/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
bench_invoke submodules
bench_data submodules
count=100

if [ ! -f "$data/built-$count" ]; then
  rm -rf "$repo" "$data/lib" "$data"/built-*
  git init -q -b main "$data/lib"
  git -C "$data/lib" -c user.name=B -c user.email=b@example.invalid commit -q --allow-empty -m lib
  git init -q -b main "$repo"
  for ((i = 0; i < count; i++)); do
    git -C "$repo" -c protocol.file.allow=always submodule add -q "$data/lib" "mods/m$i" 2>/dev/null
  done
  git -C "$repo" -c user.name=B -c user.email=b@example.invalid commit -q -m mods
  touch "$data/built-$count"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "git -C '$repo' rev-parse --show-toplevel >/dev/null"
  echo "git -C '$repo' ls-files --stage -z >/dev/null"
  echo "git -C '$repo' config -z --file .gitmodules --get-regexp '^submodule\..*\.(path|url)\$' >/dev/null"
  for ((i = 0; i < count; i++)); do
    echo "git -C '$repo/mods/m$i' rev-parse HEAD >/dev/null"
    echo "git -C '$repo/mods/m$i' status --porcelain=v1 --untracked-files=normal --ignore-submodules=none >/dev/null"
    echo "git -C '$repo/mods/m$i' symbolic-ref --quiet --short HEAD >/dev/null"
  done
} >"$work/git-runs.sh"
echo "exec '$invoke' list_submodules '{\"path\":\"$repo\",\"recursive\":true}' >/dev/null" >"$work/list.sh"

listed=$(sh -c "'$invoke' list_submodules '{\"path\":\"$repo\",\"recursive\":true}'" | grep -o '"url":"/' | wc -l)
echo "submodules bench: $listed of $count submodules listed with their URL"

hyperfine -i --warmup 1 --runs 5 --export-json "$work/times.json" \
  -n list_submodules "sh $work/list.sh" -n "git runs" "sh $work/git-runs.sh"
echo "submodules bench: list_submodules / git runs = $(median_ratio "$work/times.json") (goal at most 1.2)"

# One submodule_action ("sync") on mods/m50.
target=mods/m50
{
  echo "git -C '$repo' rev-parse --show-toplevel >/dev/null"
  echo "git -C '$repo' ls-files --stage -z >/dev/null"
  echo "git -C '$repo' config -z --file .gitmodules --get-regexp '^submodule\..*\.(path|url)\$' >/dev/null"
  echo "git -C '$repo/$target' rev-parse HEAD >/dev/null"
  echo "git -C '$repo/$target' status --porcelain=v1 --untracked-files=normal --ignore-submodules=none >/dev/null"
  echo "git -C '$repo/$target' symbolic-ref --quiet --short HEAD >/dev/null || true"
  echo "git -C '$repo' --literal-pathspecs submodule sync -- '$target' >/dev/null"
} >"$work/action-runs.sh"
echo "exec '$invoke' submodule_action '{\"path\":\"$repo\",\"modulePath\":\"$target\",\"action\":\"sync\",\"recursive\":false}' >/dev/null" >"$work/action.sh"
hyperfine -i --warmup 2 --runs "${SUBMODULES_BENCH_RUNS:-15}" --export-json "$work/action.json" \
  -n submodule_action "sh $work/action.sh" -n "git runs" "sh $work/action-runs.sh"
echo "submodules bench: submodule_action / git runs = $(median_ratio "$work/action.json") (goal at most 1.2)"
QUARN_BENCH_SUBMODULES_REPO=$repo build/commands_bench --benchmark_filter='^submodules/'
