#!/usr/bin/env bash
# Memory of the real program under Xvfb while it shows large things: the
# process tree's and the web process's PSS before, while and after the blame
# of a 7,000-line file is open (goal: at most 50 MiB more while open, given
# back on close), and the web process's PSS while the history of the
# 100,000-commit repository is scrolled page by page to its 20,000th commit
# and then up and down again over what is loaded, MEMORY_BENCH_PASSES times
# (10 by default; goal: no growth beyond the commits loaded, so the figures,
# each read after the interface has given memory back, stay level from pass
# to pass). The repositories are built once under build/bench-repos/.
# MEMORY_BENCH_HISTORY=0 measures only the blame.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/history_repo.sh
source bench/lib/blame_repo.sh
[ -x build/quarn ] || { echo "memory bench: build/quarn is missing (make build)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
commits=${MEMORY_BENCH_COMMITS:-100000}
blame_lines=${MEMORY_BENCH_BLAME_LINES:-7000}
history_repo=$PWD/build/bench-repos/history-$commits
blame_repo=$PWD/build/bench-repos/blame-$blame_lines
if [ "${MEMORY_BENCH_HISTORY:-1}" = 0 ]; then
  history_repo=
else
  ensure_history_repo "$history_repo" "$commits" memory
fi
ensure_blame_repo "$blame_repo" "$blame_lines"
echo "load: $(uptime)"
export BENCH_HISTORY_REPO=$history_repo BENCH_BLAME_REPO=$blame_repo BENCH_BLAME_LINES=$blame_lines
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/memory.bench.mjs
echo "load: $(uptime)"
