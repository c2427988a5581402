#!/usr/bin/env bash
# Runs the end-to-end checks against build/quarn, each file inside its own
# D-Bus session and Xvfb display; screenshots land in build/e2e-screenshots/.
# Each file runs once: a file that fails fails the run, after every other
# file has had its turn. E2E_ONLY="a b" limits the run to those files.
set -uo pipefail
cd "$(dirname "$0")"
[ -x ../../build/quarn ] || { echo "e2e: build/quarn is missing; run make build" >&2; exit 1; }
failed=()
for check in ${E2E_ONLY:-*.e2e.mjs}; do
  echo "e2e: $check"
  started=$SECONDS
  if dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node "$check"; then
    echo "e2e: $check passed in $((SECONDS - started)) s"
  else
    echo "e2e: $check failed after $((SECONDS - started)) s" >&2
    failed+=("$check")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "e2e: failed: ${failed[*]}" >&2
  exit 1
fi
echo "e2e: all files passed"
