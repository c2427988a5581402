#!/usr/bin/env bash
# get_status on a working tree of 100,000 files with 1,000 changes, against
# the git runs it needs, side by side in one hyperfine run. The repository is
# built once with `git fast-import` and kept under build/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
invoke=$root/build/quarn-invoke
[ -x "$invoke" ] || { echo "status bench: build/quarn-invoke is missing (make build)"; exit 1; }

data=$root/build/bench-data/status
repo=$data/repo
files=100000
export HOME=$data/home GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
mkdir -p "$HOME"

if [ ! -f "$data/built-$files" ]; then
  rm -rf "$repo" "$data"/built-*
  git init -q -b main "$repo"
  awk -v files=$files 'BEGIN {
    print "commit refs/heads/main"
    print "committer Bench <bench@example.invalid> 1700000000 +0000"
    print "data 6"; print "bench"
    for (i = 0; i < files; i++) {
      content = sprintf("line one of file %d\nline two\n", i)
      printf "M 100644 inline dir%04d/file%06d.txt\ndata %d\n%s\n", int(i / 100), i, length(content), content
    }
  }' | git -C "$repo" fast-import --quiet
  git -C "$repo" reset -q --hard main
  touch "$data/built-$files"
fi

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
trap 'rm -rf "$work"' EXIT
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

hyperfine --warmup 3 --runs 20 --export-csv "$work/times.csv" \
  -n get_status "sh $work/get-status.sh" -n "git runs" "sh $work/git-runs.sh"
awk -F, 'NR == 2 { a = $2 } NR == 3 { b = $2 }
  END { printf "status bench: get_status / git runs = %.3f (goal at most 1.30)\n", a / b }' "$work/times.csv"
