#!/usr/bin/env bash
# Background refresh in the real program under Xvfb, with the 100,000-file
# repository open (with many branches and tags): the CPU time of the process
# tree (git children included) over one idle minute against 15 get_status
# runs through quarn-invoke, and the longest main-thread task while a
# reloaded bundle of it is applied.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/files_repo.sh
[ -x build/quarn ] || { echo "refresh bench: build/quarn is missing (make build)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
file_count=${REFRESH_BENCH_FILES:-100000}
files_repo=$PWD/build/bench-repos/files-$file_count
ensure_files_repo "$files_repo" "$file_count" refresh
# A copy with 200 branches, 500 tags and 500 more commits on them, as a
# reload of a project that has lived a while carries them.
refs_repo=$PWD/build/bench-repos/files-$file_count-refs
ensure_refs_repo "$files_repo" "$refs_repo" refresh
files_repo=$refs_repo
export BENCH_FILES_REPO=$files_repo BENCH_INVOKE=$PWD/build/quarn-invoke
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/refresh.bench.mjs
