#!/usr/bin/env bash
# Runs the end-to-end checks against build/quarn, each file inside its own
# D-Bus session and Xvfb display; screenshots land in build/e2e-screenshots/.
# A file that fails is run once more (a loaded machine can starve the web
# process past a wait); a file that fails twice fails the run, after every
# other file has had its turn. E2E_ONLY="a b" limits the run to those files.
set -uo pipefail
cd "$(dirname "$0")"
[ -x ../../build/quarn ] || { echo "e2e: build/quarn is missing; run make build" >&2; exit 1; }
run_check() {
  dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" node "$1"
}
failed=()
retried=()
for check in ${E2E_ONLY:-*.e2e.mjs}; do
  echo "e2e: $check"
  started=$SECONDS
  if run_check "$check"; then
    echo "e2e: $check passed in $((SECONDS - started)) s"
    continue
  fi
  echo "e2e: $check failed after $((SECONDS - started)) s; running it once more" >&2
  retried+=("$check")
  if ! run_check "$check"; then
    failed+=("$check")
  fi
done
[ ${#retried[@]} -eq 0 ] || echo "e2e: needed a second run: ${retried[*]}" >&2
if [ ${#failed[@]} -gt 0 ]; then
  echo "e2e: failed twice: ${failed[*]}" >&2
  exit 1
fi
echo "e2e: all files passed"
