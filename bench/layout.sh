#!/usr/bin/env bash
# The interface's pure layouts in Node: the history graph over 5,000 and
# 100,000 generated commits, and the side-by-side rows of a 20,000-line file
# rewrite. The modules are bundled from ui/src with the interface's esbuild.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x ui/node_modules/.bin/esbuild ] || (cd ui && npm ci --silent --no-audit --no-fund)
out=build/bench-ui
mkdir -p "$out"
ui/node_modules/.bin/esbuild --bundle --format=esm --platform=node --log-level=warning \
  --outdir="$out" ui/src/lib/logic/graph.ts ui/src/lib/logic/sideBySide.ts
exec node bench/layout.bench.mjs "$out"
