#!/usr/bin/env bash
# Runs the end-to-end checks against build/quarn, each file inside its own
# D-Bus session and Xvfb display; screenshots land in build/e2e-screenshots/.
# Each file runs once: a file that fails fails the run, after every other
# file has had its turn. E2E_ONLY="a b" limits the run to those files.
#
# A file spends most of its time waiting for the program, so two run at a
# time wherever there are two cores (E2E_JOBS sets another number); each
# file's output is shown whole once it ends. The longest files start first
# so that the last to end is a short one.
set -uo pipefail
cd "$(dirname "$0")"
[ -x ../../build/quarn ] || { echo "e2e: build/quarn is missing; run make build" >&2; exit 1; }
cores=$(nproc)
jobs=${E2E_JOBS:-$((cores >= 2 ? 2 : 1))}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

longest_first="view.e2e.mjs branches.e2e.mjs changes.e2e.mjs dashboard-edges.e2e.mjs
  dashboard.e2e.mjs clone.e2e.mjs big-content.e2e.mjs"
checks=()
for check in ${E2E_ONLY:-$longest_first *.e2e.mjs}; do
  [[ " ${checks[*]} " == *" $check "* ]] || checks+=("$check")
done

# Each slot searches for a free display from its own number, so two files
# starting together never race for the same one. The display repeats no key:
# keys typed through the X server (xdotool) are pressed and released by
# separate requests, and on a busy machine a key held past the repeat delay
# came out twice.
run_one() {
  local check=$1 slot=$2 started=$SECONDS
  if dbus-run-session -- xvfb-run -a -n $((99 + 100 * slot)) -s "-screen 0 1280x800x24 -r" \
    node "$check" >"$logs/$check.log" 2>&1; then
    echo "e2e: $check passed in $((SECONDS - started)) s" >>"$logs/$check.log"
    return 0
  fi
  echo "e2e: $check failed after $((SECONDS - started)) s" >>"$logs/$check.log"
  return 1
}

failed=()
declare -A slot_of=() check_of=()
free_slots=()
for ((slot = 0; slot < jobs; slot++)); do free_slots+=("$slot"); done
next=0
while [ "$next" -lt ${#checks[@]} ] || [ ${#check_of[@]} -gt 0 ]; do
  while [ "$next" -lt ${#checks[@]} ] && [ ${#free_slots[@]} -gt 0 ]; do
    check=${checks[$next]}
    slot=${free_slots[0]}
    free_slots=("${free_slots[@]:1}")
    echo "e2e: $check"
    run_one "$check" "$slot" &
    check_of[$!]=$check
    slot_of[$!]=$slot
    next=$((next + 1))
  done
  ended=""
  wait -n -p ended "${!check_of[@]}"
  status=$?
  check=${check_of[$ended]}
  cat "$logs/$check.log"
  [ "$status" -eq 0 ] || failed+=("$check")
  free_slots+=("${slot_of[$ended]}")
  unset "check_of[$ended]" "slot_of[$ended]"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "e2e: failed: ${failed[*]}" >&2
  exit 1
fi
echo "e2e: all files passed"
