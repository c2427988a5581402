#!/usr/bin/env bash
# The branch, tag and stash commands on the status benchmark's working tree
# of 100,000 files (300 of them changed), each against the git runs it
# needs (finding the root, the action, and the status read or tag list it
# answers), side by side in one run. The commands run as cycles that end
# where they started, so every round sees the same repository: first whole
# quarn-invoke processes against shell scripts of the git runs, then the
# same cycle in process (build/commands_bench), where no program start
# hides the command's own cost.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/status_repo.sh
bench_invoke refs
bench_data status
files=${REFS_BENCH_FILES:-100000}
ensure_status_repo "$repo" $files
# Tags and stashes are written by someone.
export GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=bench@example.invalid
export GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=bench@example.invalid

git -C "$repo" reset -q --hard main
git -C "$repo" clean -fdq
git -C "$repo" stash clear
for ref in $(git -C "$repo" for-each-ref --format='%(refname)' refs/heads refs/tags refs/remotes); do
  [ "$ref" = refs/heads/main ] || git -C "$repo" update-ref -d "$ref"
done
git -C "$repo" config remote.origin.url .
git -C "$repo" config remote.origin.fetch '+refs/heads/*:refs/remotes/origin/*'
git -C "$repo" update-ref refs/remotes/origin/main main
path_of() { printf 'dir%04d/file%06d.txt' $(($1 / 100)) "$1"; }
for ((k = 0; k < 300; k++)); do echo changed >>"$repo/$(path_of $((k * files / 300)))"; done
stashed=$(path_of 1)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g="git -C '$repo'"
# The status reader's two runs: the status and one look for the markers of
# a rebase, cherry-pick or merge.
status_runs="$g status --porcelain=v1 -b -z --untracked-files=all >/dev/null
$g rev-parse --git-path rebase-merge --git-path rebase-apply --git-path CHERRY_PICK_HEAD --git-path MERGE_HEAD >/dev/null"
root_run="$g rev-parse --show-toplevel >/dev/null"
tag_list_run="$g for-each-ref --sort=-creatordate refs/tags --format='%(refname:short)%00%(objectname)%00%(objectname:short)%00%(*objectname)%00%(*objectname:short)%00%(contents:subject)%00%(creatordate:iso-strict)' >/dev/null"
q() { echo "'$invoke' $1 '$2' >/dev/null"; }
p="\"path\":\"$repo\""

# step NAME COMMAND-SCRIPT GIT-SCRIPT: one command and its git runs.
steps=()
step() {
  steps+=("$1")
  printf '%s\n' "$2" >"$work/a-$1.sh"
  printf '%s\n%s\n' "$root_run" "$3" >"$work/b-$1.sh"
}
step create_branch "$(q create_branch "{$p,\"branch\":\"bench\"}")" "$g checkout -q -b bench
$status_runs"
step checkout_branch "$(q checkout_branch "{$p,\"branch\":\"main\"}")" "$g checkout -q main --
$status_runs"
step rename_branch "$(q rename_branch "{$p,\"oldBranch\":\"bench\",\"newBranch\":\"bench2\"}")" "$g branch -m -- bench bench2
$status_runs"
step set_branch_upstream "$(q set_branch_upstream "{$p,\"branch\":\"bench2\",\"upstream\":\"origin/main\"}")" "$g branch --set-upstream-to origin/main bench2 >/dev/null
$status_runs"
step delete_branch "$(q delete_branch "{$p,\"branch\":\"bench2\",\"force\":true}")" "$g branch -D -- bench2 >/dev/null
$status_runs"
step create_tag "$(q create_tag "{$p,\"name\":\"bench-tag\",\"message\":\"bench\"}")" "$g tag -a -m bench --end-of-options bench-tag HEAD
$tag_list_run"
step delete_tag "$(q delete_tag "{$p,\"name\":\"bench-tag\"}")" "$g tag -d --end-of-options bench-tag >/dev/null
$tag_list_run"
step stash_push "$(q stash_push "{$p,\"includeUntracked\":false,\"message\":\"bench\",\"paths\":[\"$stashed\"]}")" "$g --literal-pathspecs stash push -q -m bench -- '$stashed'
$status_runs"
step stash_apply "$(q stash_apply "{$p,\"selector\":\"stash@{0}\"}")" "$g stash apply stash@{0} >/dev/null
$status_runs"
step stash_drop "$(q stash_drop "{$p,\"selector\":\"stash@{0}\"}")" "$g stash drop stash@{0} >/dev/null
$status_runs"
step stash_push_again "$(q stash_push "{$p,\"includeUntracked\":false,\"paths\":[\"$stashed\"]}")" "$g --literal-pathspecs stash push -q -- '$stashed'
$status_runs"
step stash_pop "$(q stash_pop "{$p,\"selector\":\"stash@{0}\"}")" "$g stash pop stash@{0} >/dev/null
$status_runs"
echo changed >>"$repo/$stashed"

# A cycle of all commands, or of all git runs, timing each step.
now() { date +%s%N; }
cycle() {
  local side=$1 start
  for s in "${steps[@]}"; do
    start=$(now)
    sh "$work/$side-$s.sh"
    echo "$s $side $(($(now) - start))"
  done
}
cycle a >/dev/null; cycle b >/dev/null
runs=${REFS_BENCH_RUNS:-9}
# Cycles alternate (A B, then B A) so a drifting machine stays fair.
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then cycle a; cycle b; else cycle b; cycle a; fi
done >"$work/times"
echo "refs bench: $files files, 300 changed, $runs rounds (goal: each command at most 1.10)"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for s in "${steps[@]}"; do
  # Round i of the command pairs with round i of its git runs.
  awk -v s="$s" '$1 == s && $2 == "a" { a[++na] = $3 } $1 == s && $2 == "b" { b[++nb] = $3 }
    END { for (i = 1; i <= na; i++) print a[i], b[i] }' "$work/times" >"$work/pairs"
  a_ms=$(awk '{ print $1 / 1e6 }' "$work/pairs" | median)
  b_ms=$(awk '{ print $2 / 1e6 }' "$work/pairs" | median)
  ratio=$(awk '{ print $1 / $2 }' "$work/pairs" | median)
  printf 'refs bench: %-18s command %7.1f ms, git runs %7.1f ms, ratio %.3f\n' "$s" "$a_ms" "$b_ms" "$ratio"
done

# The same cycle in process, from the same starting point.
git -C "$repo" reset -q --hard main
for ((k = 0; k < 300; k++)); do echo changed >>"$repo/$(path_of $((k * files / 300)))"; done
echo changed >>"$repo/$stashed"
QUARN_BENCH_REFS_REPO=$repo QUARN_BENCH_REFS_STASHED=$stashed QUARN_BENCH_ROUNDS=${REFS_BENCH_PROCESS_ROUNDS:-15} \
  build/commands_bench --benchmark_filter='^refs/'
git -C "$repo" reset -q --hard main
