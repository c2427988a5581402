#!/usr/bin/env bash
# The file explorer, the global search's files mode and the blame view:
# their pure steps in Node over 100,000 paths and a 20,000-line blame, then
# the explorer of the 100,000-file repository and the blame of a 20,000-line
# file in the real program under Xvfb (work per frame of "Expand all",
# scrolling and keystrokes).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/files_repo.sh
source bench/lib/blame_repo.sh
[ -x ui/node_modules/.bin/esbuild ] || (cd ui && npm ci --silent --no-audit --no-fund)
out=build/bench-ui
mkdir -p "$out"
ui/node_modules/.bin/esbuild --bundle --format=esm --platform=node --log-level=warning \
  --outdir="$out" ui/src/lib/logic/explorerTree.ts ui/src/lib/logic/inspection.ts \
  ui/src/lib/logic/fileSearch.ts
node bench/inspection.bench.mjs "$out"
[ -x build/quarn ] || { echo "inspection bench: build/quarn is missing (make build)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
file_count=${INSPECTION_BENCH_FILES:-100000}
files_repo=$PWD/build/bench-repos/files-$file_count
ensure_files_repo "$files_repo" "$file_count" inspection
export BENCH_FILES_REPO=$files_repo
blame_lines=${INSPECTION_BENCH_BLAME_LINES:-20000}
blame_repo=$PWD/build/bench-repos/blame-$blame_lines
ensure_blame_repo "$blame_repo" "$blame_lines"
export BENCH_BLAME_REPO=$blame_repo
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/inspection.view.bench.mjs
