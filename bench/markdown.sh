#!/usr/bin/env bash
# Big and hostile hosting texts in the real program under Xvfb, against the
# Gitea-shaped stand-in: how long the page stays unresponsive while the
# issue editor previews three pathological Markdown texts, and the time
# from the click to the shown 5 MB description and 10,000-comment thread,
# beside the same texts laid out whole in the page by script, and a 5 MB
# HTML description read into its text as the view reads one and as it did.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/quarn ] || { echo "markdown bench: build/quarn is missing (make build)"; exit 1; }
[ -d tests/e2e/node_modules/webdriverio ] || (cd tests/e2e && npm ci --silent)
# The view's reading of HTML into text, bundled with the interface's esbuild
# to be timed beside the parser's.
[ -x ui/node_modules/.bin/esbuild ] || (cd ui && npm ci --silent --no-audit --no-fund)
out=build/bench-ui
mkdir -p "$out"
ui/node_modules/.bin/esbuild --bundle --format=esm --platform=node --log-level=warning \
  --outdir="$out" ui/src/lib/logic/htmlText.ts
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node bench/markdown.bench.mjs "$out"
