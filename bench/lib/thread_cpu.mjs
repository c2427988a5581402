// The CPU time a thread actually ran, sampled about every millisecond from
// /proc by a small helper process. On a machine loaded by other work, a gap
// in the page's heartbeat is mostly time the web process waited for a core;
// the thread's CPU time over the same interval is the work the page did in
// it, which is what a quiet machine would show as the gap.
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { childProcesses, processName } from "../../tests/e2e/support.mjs";

// Prints "<epoch ms> <run time ns>" for the thread every millisecond or so.
const SAMPLER = `
use Time::HiRes qw(time sleep);
$| = 1;
my $file = shift;
while (1) {
  open(my $in, "<", $file) or exit 0;
  my ($ns) = split / /, scalar <$in>;
  close $in;
  printf "%.3f %s\\n", time() * 1000, $ns;
  sleep 0.001;
}`;

// Every process below `pid`.
function descendants(pid) {
  return childProcesses(pid).flatMap((child) => [child, ...descendants(child)]);
}

// Linux counts CPU time in hundredths of a second (USER_HZ).
const TICKS_PER_SECOND = 100;

// utime and stime of a process (or, with a task path, of one thread), in
// ticks; 0 once it has ended.
function runTicks(pid, task = "") {
  try {
    const stat = readFileSync(`/proc/${pid}${task}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

// The CPU milliseconds a process and everything below it have used so far.
// Unlike the times measured in the page it hardly grows when other work
// shares the cores, so it tells a change from noise on a loaded machine.
export function treeCpu(pid) {
  const ticks = [pid, ...descendants(pid)].reduce(
    (sum, one) => sum + runTicks(one),
    0,
  );
  return ticks * (1000 / TICKS_PER_SECOND);
}

// The CPU milliseconds the main threads of the web pages below `pid` have
// used so far; null when there is no web process.
export function pageCpu(pid) {
  const pages = descendants(pid).filter((one) =>
    processName(one).startsWith("WebKitWebProc"),
  );
  if (pages.length === 0) return null;
  const ticks = pages.reduce(
    (sum, page) => sum + runTicks(page, `/task/${page}`),
    0,
  );
  return ticks * (1000 / TICKS_PER_SECOND);
}

// Page faults of a process so far. Without compositing, WebKit paints every
// update into new shared memory the size of the box around all that changed,
// and the first touch of each 4 KB page faults: the count per frame follows
// the area repainted and, unlike the times, hardly moves when other work
// loads the machine.
export function pageFaults(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[7]);
  } catch {
    return 0;
  }
}

// Waits until the program below `pid` has finished the work that follows
// an action (under a quarter of a core for a second), at most a minute.
export async function settled(pid) {
  for (let waited = 0; waited < 60; waited++) {
    const before = treeCpu(pid);
    await new Promise((done) => setTimeout(done, 1000));
    if (treeCpu(pid) - before < 250) return;
  }
}

// The web process of the program's busiest page (the main window; the
// splash window's one has done little).
export function webProcess(programPid) {
  const pages = descendants(programPid).filter((pid) =>
    processName(pid).startsWith("WebKitWebProc"),
  );
  return pages.sort((a, b) => runTicks(b) - runTicks(a))[0];
}

// Samples the main thread of `pid` until `stop()`; `cpuBetween(from, to)`
// is its CPU milliseconds between two epoch-millisecond times.
export function sampleThread(pid) {
  const samples = [];
  let rest = "";
  const child = spawn(
    "perl",
    ["-e", SAMPLER, `/proc/${pid}/task/${pid}/schedstat`],
    {
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => {
    const lines = (rest + chunk).split("\n");
    rest = lines.pop();
    for (const line of lines) {
      const [at, ns] = line.split(" ").map(Number);
      if (Number.isFinite(at) && Number.isFinite(ns))
        samples.push([at, ns / 1e6]);
    }
  });
  // Run time at `at`, interpolated between the samples around it.
  const cpuAt = (at) => {
    let low = 0;
    let high = samples.length - 1;
    if (high < 0) return 0;
    if (at <= samples[0][0]) return samples[0][1];
    if (at >= samples[high][0]) return samples[high][1];
    while (high - low > 1) {
      const middle = (low + high) >> 1;
      if (samples[middle][0] <= at) low = middle;
      else high = middle;
    }
    const [t0, c0] = samples[low];
    const [t1, c1] = samples[high];
    return t1 === t0 ? c0 : c0 + ((c1 - c0) * (at - t0)) / (t1 - t0);
  };
  return {
    cpuBetween: (from, to) => cpuAt(to) - cpuAt(from),
    stop: () => child.kill(),
  };
}
