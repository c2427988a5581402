#!/usr/bin/env bash
# Runs the end-to-end checks against build/quarn, each file inside its own
# D-Bus session and Xvfb display; screenshots land in build/e2e-screenshots/.
set -euo pipefail
cd "$(dirname "$0")"
[ -x ../../build/quarn ] || { echo "e2e: build/quarn is missing; run make build" >&2; exit 1; }
for check in *.e2e.mjs; do
  echo "e2e: $check"
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node "$check"
done
