#!/usr/bin/env bash
# The remote commands against a local bare remote, each against the git runs
# it needs (the root lookup, the action and what the command answers; the
# checks the command adds count as its own cost), side by side in one run:
# list_remotes with eight remotes, get_remote_url, fetch, pull and push with
# nothing to transfer, and add_remote. First whole quarn-invoke processes
# against shell scripts of the git runs, then the same in process
# (build/commands_bench), where no program start hides the command's own
# cost. The repositories live under build/bench-data/remotes.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
bench_invoke remotes
bench_data remotes
bare=$data/remote.git

rm -rf "$repo" "$bare"
git init -q --bare "$bare"
git init -q -b main "$repo"
for ((k = 0; k < 50; k++)); do
  echo "line $k" >>"$repo/file.txt"
  git -C "$repo" add file.txt
  git -C "$repo" -c user.name=B -c user.email=b@example.invalid commit -qm "c$k"
done
git -C "$repo" remote add origin "$bare"
git -C "$repo" push -q -u origin main
for ((k = 1; k < 8; k++)); do git -C "$repo" remote add "mirror$k" "https://user:pw@host$k.example.invalid/r.git"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g="git -C '$repo'"
# The status reader's runs, shared by fetch, pull and push.
status_runs="$g status --porcelain=v1 -b -z --untracked-files=all >/dev/null
$g rev-parse --git-path rebase-merge --git-path rebase-apply --git-path CHERRY_PICK_HEAD --git-path MERGE_HEAD >/dev/null"
root_run="$g rev-parse --show-toplevel >/dev/null"

write_case() { # NAME JSON GIT-RUNS
  echo "exec '$invoke' $1 '$2' >/dev/null 2>&1" >"$work/$1.invoke.sh"
  printf '%s\n' "$3" >"$work/$1.git.sh"
}
write_case list_remotes "{\"path\":\"$repo\"}" "$root_run
$g remote --verbose >/dev/null"
write_case get_remote_url "{\"path\":\"$repo\"}" "$root_run
$g symbolic-ref --quiet --short HEAD >/dev/null
$g config branch.main.remote >/dev/null
$g remote get-url --end-of-options origin >/dev/null"
write_case fetch "{\"path\":\"$repo\",\"remote\":\"origin\"}" "$root_run
$g -c 'core.sshCommand=ssh -o BatchMode=yes' fetch --end-of-options origin >/dev/null 2>&1
$status_runs"
write_case pull "{\"path\":\"$repo\",\"strategy\":\"ff-only\"}" "$root_run
$g -c 'core.sshCommand=ssh -o BatchMode=yes' pull --ff-only >/dev/null 2>&1
$g ls-files -z --cached --others --exclude-standard >/dev/null
$g rev-parse --git-path info/attributes >/dev/null
$g lfs ls-files --long --size --json >/dev/null 2>&1 || true
$status_runs"
write_case push "{\"path\":\"$repo\"}" "$root_run
$g rev-parse --abbrev-ref --symbolic-full-name @{u} >/dev/null
$g -c 'core.sshCommand=ssh -o BatchMode=yes' push >/dev/null 2>&1
$status_runs"
# add_remote adds and removes the same remote in each script, so every run
# starts from the same configuration.
write_case add_remote "{\"path\":\"$repo\",\"name\":\"extra\",\"url\":\"$bare\"}" "$root_run
$g remote add --end-of-options extra '$bare'
$g remote --verbose >/dev/null"
sed -i "s|^exec \(.*\)$|\1; $g remote remove extra|" "$work/add_remote.invoke.sh"
echo "$g remote remove extra" >>"$work/add_remote.git.sh"

# Runs alternate (A B, then B A) and the ratio is taken pair by pair, so a
# machine whose speed drifts during the run still gives a fair figure.
runs=${REMOTES_BENCH_RUNS:-21}
now() { date +%s%N; }
timed() { local start; start=$(now); sh "$1"; echo $(($(now) - start)); }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for name in list_remotes get_remote_url fetch pull push add_remote; do
  a_script=$work/$name.invoke.sh b_script=$work/$name.git.sh
  for ((i = 0; i < 2; i++)); do sh "$a_script"; sh "$b_script"; done
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      a=$(timed "$a_script"); b=$(timed "$b_script")
    else
      b=$(timed "$b_script"); a=$(timed "$a_script")
    fi
    echo "$a $b"
  done >"$work/pairs"
  a_ms=$(awk '{ print $1 / 1e6 }' "$work/pairs" | median)
  b_ms=$(awk '{ print $2 / 1e6 }' "$work/pairs" | median)
  ratio=$(awk '{ print $1 / $2 }' "$work/pairs" | median)
  printf 'remotes bench: %-15s %6.1f ms, git runs %6.1f ms, ratio %.3f (goal at most 1.10, %d pairs)\n' \
    "$name" "$a_ms" "$b_ms" "$ratio" "$runs"
done

QUARN_BENCH_REMOTES_REPO=$repo QUARN_BENCH_REMOTES_BARE=$bare QUARN_BENCH_ROUNDS=$runs \
  build/commands_bench --benchmark_filter='^remotes/'
