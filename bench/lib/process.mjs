// Shared by the benchmarks that start the real program: when a process
// started, the PSS of a process tree, and the median of a list.
import { readFileSync } from "node:fs";
import { childProcesses } from "../../tests/e2e/support.mjs";

const ticks = 100; // USER_HZ on Linux
const bootSeconds = Number(
  /^btime (\d+)$/m.exec(readFileSync("/proc/stat", "utf8"))[1],
);

// Wall-clock milliseconds at which a process was started (10 ms steps).
export function execTime(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (bootSeconds + Number(fields[19]) / ticks) * 1000;
}

// PSS in KiB of a process and all its descendants.
export function treePss(pid) {
  let total = 0;
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    total += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
  } catch {
    // The process has gone.
  }
  for (const child of childProcesses(pid)) total += treePss(child);
  return total;
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2
    ? sorted[middle]
    : (sorted[middle - 1] + sorted[middle]) / 2;
};
