#!/usr/bin/env bash
# The interface in the real program under Xvfb, side by side in one run:
# exec to the repository shown (status bar and first history rows drawn) on
# the 100,000-commit history repository against exec to the splash
# hand-over of a start without a repository, the process tree's PSS of
# both, and frame times while the file list of a 100,000-file repository
# scrolls from end to end. Repositories are built once under build/bench-repos/.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/history_repo.sh
source bench/lib/files_repo.sh
[ -x build/quarn ] || { echo "interface bench: build/quarn is missing (make build)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
commits=${INTERFACE_BENCH_COMMITS:-100000}
file_count=${INTERFACE_BENCH_FILES:-100000}
history_repo=$PWD/build/bench-repos/history-$commits
files_repo=$PWD/build/bench-repos/files-$file_count
ensure_history_repo "$history_repo" "$commits" interface
ensure_files_repo "$files_repo" "$file_count" interface
export BENCH_HISTORY_REPO=$history_repo BENCH_FILES_REPO=$files_repo
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/interface.bench.mjs
