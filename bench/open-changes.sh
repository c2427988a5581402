#!/usr/bin/env bash
# Opening a repository of 100,000 files with about 1,100 changes from the
# dashboard, in the real program under Xvfb: the time from the click to the
# end of the first frame that paints its changed-file rows, beside
# `git status` on the same repository, timed in turn in one run (goal: within
# 1.5x). The repository is the one of bench/open.sh, built once under
# build/bench-repos/; the changes are made for the run and taken back.
# QUARN_BIN=path runs another build, so that two can be timed in turns.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib/common.sh
source bench/lib/files_repo.sh
[ -x build/quarn ] || { echo "open changes bench: build/quarn is missing (make build)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
file_count=${OPEN_BENCH_FILES:-100000}
repo=$PWD/build/bench-repos/files-$file_count
ensure_files_repo "$repo" "$file_count" "open changes"

# A thousand changed files spread over the folders and a hundred new ones,
# on top of the repository's own three and three.
changed=$(mktemp)
restore() {
  (cd "$repo" && xargs -0 -r git checkout -q -- <"$changed") || true
  rm -rf "$repo/bench-new" "$changed"
}
trap restore EXIT
perl -e 'for my $i (1 .. 1000) { my $n = $i * 97 % 100000; printf "d%03d/f%06d.txt\0", $n % 1000, $n }' >"$changed"
(cd "$repo" && xargs -0 perl -i -pe "s/\$/ changed for the bench/" <"$changed")
mkdir -p "$repo/bench-new"
for n in $(seq 1 100); do echo "new $n" >"$repo/bench-new/new-$n.txt"; done
echo "changes: $(git -C "$repo" status --porcelain --untracked-files=all | wc -l)"

echo "load: $(uptime)"
export BENCH_OPEN_CHANGES_REPO=$repo
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/open-changes.bench.mjs
echo "load: $(uptime)"
