#!/usr/bin/env bash
# The first screen of a repository given on the command line, in the real
# program under Xvfb: from the splash leaving the screen to the first history
# rows and the changed files on it (read from the screen by build/screen_watch;
# the page's own first frame is printed beside it), on a tmux-sized
# history (12,000 commits) and on 100,000 commits, started in turn (goal:
# within 100 ms; the splash's minimum of 850 ms stays). Also exec to that
# frame and the process tree's PSS. The repositories are the synthetic
# history of bench/history_repo.pl, built once under build/bench-repos/,
# with a few changed and new files for the time of the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/history_repo.sh
# QUARN_BIN picks another build of the program (see tests/e2e/support.mjs).
[ -x "${QUARN_BIN:-build/quarn}" ] || { echo "first screen bench: build/quarn is missing (make build)"; exit 1; }
[ -x build/screen_watch ] || { echo "first screen bench: build/screen_watch is missing (make bench)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
repos=()
for commits in ${FIRST_SCREEN_COMMITS:-12000 100000}; do
  repo=$PWD/build/bench-repos/history-$commits
  ensure_history_repo "$repo" "$commits" "first screen"
  repos+=("$repo")
done

# Twelve changed files and three new ones, taken back afterwards.
changed=(dir01/file00001.txt dir02/file00002.txt dir03/file00003.txt dir04/file00004.txt
  dir05/file00005.txt dir06/file00006.txt dir07/file00007.txt dir08/file00008.txt
  dir09/file00009.txt dir10/file00010.txt dir11/file00011.txt dir12/file00012.txt)
restore() {
  local repo
  for repo in "${repos[@]}"; do
    git -C "$repo" checkout -q -- . 2>/dev/null || true
    rm -f "$repo"/bench-new-*.txt
  done
}
trap restore EXIT
for repo in "${repos[@]}"; do
  for file in "${changed[@]}"; do
    [ -f "$repo/$file" ] && echo "changed for the first-screen bench" >>"$repo/$file"
  done
  for n in 1 2 3; do echo "new $n" >"$repo/bench-new-$n.txt"; done
done

echo "load: $(uptime)"
export BENCH_FIRST_SCREEN_REPOS="${repos[*]}" BENCH_SCREEN_WATCH=$PWD/build/screen_watch
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/first-screen.bench.mjs
echo "load: $(uptime)"
