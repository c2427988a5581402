#!/usr/bin/env bash
# An interactive rebase of 50 commits with 10 rewords and 5 squashes through
# start_interactive_rebase (git starts copies of quarn-invoke as its editors)
# against the same rebase driven by git with a trivial scripted editor, side
# by side in one hyperfine run; then the cost of one editor-mode start, from
# exec to exit, of quarn-invoke and (when built) of the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
bench_invoke rebase
bench_data rebase
export GIT_AUTHOR_NAME=Bench GIT_AUTHOR_EMAIL=bench@example.invalid
export GIT_COMMITTER_NAME=Bench GIT_COMMITTER_EMAIL=bench@example.invalid

rm -rf "$repo"
git init -q -b main "$repo"
for ((i = 0; i <= 50; i++)); do
  echo "line $i" >"$repo/file$i.txt"
  git -C "$repo" add "file$i.txt"
  git -C "$repo" commit -q -m "commit $i" -m "body $i" -m "Signed-off-by: Bench <bench@example.invalid>"
done
base=$(git -C "$repo" rev-parse HEAD~50)
head=$(git -C "$repo" rev-parse HEAD)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Commit k (1..50): every fifth from the fifth on is reworded (10), the one
# after each of the first five rewords is squashed into it (5).
plan="["
: >"$work/todo"
: >"$work/rewords"
for ((k = 1; k <= 50; k++)); do
  hash=$(git -C "$repo" rev-parse "HEAD~$((50 - k))")
  action=pick
  if ((k % 5 == 0)); then action=reword; fi
  if ((k % 5 == 1 && k > 1 && k <= 26)); then action=squash; fi
  message=null
  if [ $action = reword ]; then
    message="\"reworded $k\""
    echo "$hash reworded $k" >>"$work/rewords"
  fi
  plan+="{\"hash\":\"$hash\",\"action\":\"$action\",\"message\":$message},"
  echo "$action $hash commit $k" >>"$work/todo"
done
plan="${plan%,}]"
printf '{"path":"%s","base":"%s","plan":%s}' "$repo" "$base" "$plan" >"$work/args.json"

# The scripted editor, shell built-ins but for one sed: the new subject of
# a reword from the rebase's own state, git's prepared text for the rest.
cat >"$work/editor.sh" <<SCRIPT
#!/bin/sh
while read -r line; do step=\$line; done <'$repo/.git/rebase-merge/done'
set -- "\$1" \$step
while read -r hash new; do
  if [ "\$hash" = "\$3" ]; then exec sed -i "1s/.*/\$new/" "\$1"; fi
done <"\$REWORDS"
SCRIPT
chmod +x "$work/editor.sh"
export REWORDS=$work/rewords

cat >"$work/quarn.sh" <<SCRIPT
exec '$invoke' start_interactive_rebase "\$(cat '$work/args.json')" >/dev/null
SCRIPT
cat >"$work/git.sh" <<SCRIPT
GIT_SEQUENCE_EDITOR="cp '$work/todo'" GIT_EDITOR='$work/editor.sh' exec git -C '$repo' rebase -i -q '$base' >/dev/null 2>&1
SCRIPT
reset="git -C '$repo' reset -q --hard '$head'"

# Both must give the same history, or the comparison is unfair.
sh "$work/quarn.sh"
quarn_log=$(git -C "$repo" log --format=%B "$base..HEAD" | md5sum)
eval "$reset"
sh "$work/git.sh"
git_log=$(git -C "$repo" log --format=%B "$base..HEAD" | md5sum)
eval "$reset"
if [ "$quarn_log" != "$git_log" ]; then echo "rebase bench: the two runs disagree" >&2; exit 1; fi
echo "rebase bench: 50 commits, 10 rewords, 5 squashes; both runs give the same messages"

hyperfine -N --warmup 1 --runs "${REBASE_BENCH_RUNS:-10}" --prepare "$reset" \
  --export-json "$work/rebase.json" -n start_interactive_rebase "sh $work/quarn.sh" \
  -n "git rebase -i, scripted editor" "sh $work/git.sh" >/dev/null
printf 'rebase bench: start_interactive_rebase / scripted git = %s (goal at most 1.30)\n' \
  "$(median_ratio "$work/rebase.json")"

# One editor-mode start: a commit-editor copy with an empty queue.
: >"$work/queue"
echo "message" >"$work/COMMIT_EDITMSG"
for program in "$invoke" "$PWD/build/quarn"; do
  [ -x "$program" ] || continue
  cp "$program" "$work/.quarn-commit-editor"
  QUARN_COMMIT_EDITOR_QUEUE=$work/queue hyperfine -N --warmup 3 --runs 50 \
    --export-json "$work/start.json" "$work/.quarn-commit-editor $work/COMMIT_EDITMSG" >/dev/null
  perl -MJSON::PP -e 'local $/; my $r = decode_json(<STDIN>)->{results}[0];
    printf "rebase bench: one editor-mode start of %s: median %.1f ms\n", $ARGV[0], $r->{median} * 1000;' \
    "$(basename "$program")" <"$work/start.json"
  rm -f "$work/.quarn-commit-editor"
done
