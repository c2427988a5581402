#!/usr/bin/env bash
# The changes panel and the line patch dialog in the real program under
# Xvfb: 20,000 changed files and a patch of 20,000 changed lines; the time
# to the painted frame of the first drawing, select-all and a Shift-range,
# and frame times while both lists scroll end to end.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/changes_repo.sh
[ -x build/quarn ] || { echo "changes bench: build/quarn is missing (make build)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
count=${CHANGES_BENCH_FILES:-20000}
lines=${CHANGES_BENCH_LINES:-20000}
repo=$PWD/build/bench-repos/changes-$count-$lines
ensure_changes_repo "$repo" "$count" "$lines"
export BENCH_CHANGES_REPO=$repo
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/changes.bench.mjs
