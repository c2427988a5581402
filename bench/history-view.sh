#!/usr/bin/env bash
# The history panel and the side-by-side comparison in the real program
# under Xvfb: frames while the 100,000-commit history scrolls, fast flicks
# (600 px a frame) through 5,000 loaded commits beside a bare WebKitGTK page
# of 5,000 rows flicked the same way, and a file rewritten over 20,000 lines
# opened side by side and scrolled. The repositories are built once under
# build/bench-repos/.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/history_repo.sh
[ -x build/quarn ] || { echo "history view bench: build/quarn is missing (make build)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
commits=${HISTORY_VIEW_BENCH_COMMITS:-100000}
lines=20000
history_repo=$PWD/build/bench-repos/history-$commits
rewrite_repo=$PWD/build/bench-repos/rewrite-$lines
ensure_history_repo "$history_repo" "$commits" "history view"

# Two commits: a file of 20,000 lines, then every line of it rewritten.
if [ ! -f "$rewrite_repo/.git/quarn-built" ]; then
  rm -rf "$rewrite_repo"
  git init -q -b main "$rewrite_repo"
  for version in old new; do
    awk -v lines=$lines -v version=$version 'BEGIN {
      for (i = 1; i <= lines; i++)
        printf "%s line %05d: the quick brown fox jumps over the lazy dog %d\n", version, i, i * 7
    }' >"$rewrite_repo/big.txt"
    git -C "$rewrite_repo" add big.txt
    git -C "$rewrite_repo" -c user.name=Bench -c user.email=bench@example.invalid \
      commit -q -m "big.txt, $version"
  done
  touch "$rewrite_repo/.git/quarn-built"
fi
echo "load: $(uptime)"
export BENCH_HISTORY_REPO=$history_repo BENCH_REWRITE_REPO=$rewrite_repo
# The flicks' reference: a bare WebKitGTK page of 5,000 rows flicked the same
# way, before and after the program, in the mode the program picks (without
# compositing where there is no GPU render node) and in WebKit's own.
bare_flicks() {
  [ -x build/bare_webkit_page ] && [[ "${HISTORY_VIEW_PARTS:-flick}" == *flick* ]] || return 0
  local mode=()
  if ! compgen -G "/dev/dri/renderD*" >/dev/null; then
    mode=(env WEBKIT_DISABLE_COMPOSITING_MODE=1)
    echo "bare WebKitGTK page, WebKit's own mode, $(dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
      build/bare_webkit_page --rows 5000 --flick 2>/dev/null | tail -n 1)"
  fi
  echo "bare WebKitGTK page, the program's mode, $(dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
    "${mode[@]}" build/bare_webkit_page --rows 5000 --flick 2>/dev/null | tail -n 1)"
}
bare_flicks
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/history-view.bench.mjs
bare_flicks
