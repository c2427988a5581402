#!/usr/bin/env bash
# The command palette's filtering per keystroke over 100,000 files, 2,000
# branches and 5,000 commits (Vitest bench); the budget is one frame, 16 ms.
set -euo pipefail
cd "$(dirname "$0")/../ui"
[ -x node_modules/.bin/vitest ] || npm ci --silent --no-audit --no-fund --ignore-scripts
exec node_modules/.bin/vitest bench --run src/lib/logic/palette.bench.ts
