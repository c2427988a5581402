#!/usr/bin/env bash
# The terminal dock in the real program under Xvfb: the time for the whole
# output of `seq 1 2000000` to show, and the page's longest stall meanwhile
# (how long a key typed during the output could wait for the page).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/quarn ] || { echo "terminal bench: build/quarn is missing (make build)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/terminal_output.bench.mjs
