// Driven by bench/refresh.sh. Opens the many-files repository in the real
// program, lets it settle, then measures side by side:
// - the CPU time of the program's process tree over one idle minute (user and
//   system time of every live process, plus what reaped children such as git
//   used) against the CPU time of 15 `get_status` runs through quarn-invoke;
// - the longest main-thread task while the quick check applies a reloaded
//   bundle (a file made and removed outside, three times each, then a
//   tracked file changed and put back, twice each), from the
//   long-task observer where the web view has one, else from a heartbeat;
//   beside it the CPU time the page's main thread ran in the heartbeat's
//   largest gaps (bench/lib/thread_cpu.mjs), which a loaded machine does not
//   inflate as it inflates the gaps themselves.
// REFRESH_BENCH_IDLE_ROUNDS sets the number of idle minutes (default 2);
// REFRESH_BENCH_MARKS=1 prints every gap with the interface's timing marks.
import { execFileSync, spawn } from "node:child_process";
import { readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  childProcesses,
  makeSandbox,
  programPid,
  sleep,
  startDriver,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import { sampleThread, webProcess } from "./lib/thread_cpu.mjs";

const filesRepo = process.env.BENCH_FILES_REPO;
const showMarks = !!process.env.REFRESH_BENCH_MARKS;

// With the marks: the run time of the web process's collector and compiler
// threads, sampled together every few milliseconds, so that a long gap can
// be told apart as script, collection or compilation.
function sampleHelpers(pid) {
  const groups = { collector: [], compiler: [] };
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim();
    if (/HeapHelper|ollector/.test(name)) groups.collector.push(tid);
    else if (/JITWorker/.test(name)) groups.compiler.push(tid);
  }
  const files = Object.values(groups).flat().map((tid) => `/proc/${pid}/task/${tid}/schedstat`);
  const child = spawn(
    "perl",
    [
      "-e",
      // A thread that has ended keeps its last figure.
      `use Time::HiRes qw(time sleep); $| = 1; my @last = (0) x @ARGV;
       while (1) {
         for my $i (0 .. $#ARGV) {
           next unless open(my $in, "<", $ARGV[$i]);
           ($last[$i]) = split / /, scalar <$in>; close $in;
         }
         printf "%.3f %s\n", time() * 1000, join(" ", @last); sleep 0.004;
       }`,
      ...files,
    ],
    { stdio: ["ignore", "pipe", "ignore"] },
  );
  const samples = [];
  let rest = "";
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => {
    const lines = (rest + chunk).split("\n");
    rest = lines.pop();
    for (const line of lines) samples.push(line.split(" ").map(Number));
  });
  const sizes = Object.values(groups).map((tids) => tids.length);
  // Run time in ms of each group at `at` (the nearest sample before it).
  const at = (time) => {
    let low = 0;
    let high = samples.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (samples[middle][0] <= time) low = middle;
      else high = middle - 1;
    }
    const row = samples[low] ?? [];
    let column = 1;
    return sizes.map((size) => {
      let sum = 0;
      for (let i = 0; i < size; i++) sum += row[column++] ?? 0;
      return sum / 1e6;
    });
  };
  return {
    between: (from, to) => {
      const [a, b] = [at(from), at(to)];
      return Object.keys(groups).map((name, i) => `${name} ${(b[i] - a[i]).toFixed(0)} ms`).join(", ");
    },
    stop: () => child.kill(),
  };
}
const invoke = process.env.BENCH_INVOKE;
const ticks = 100; // USER_HZ on Linux

// utime + stime + cutime + cstime of a process and, recursively, its live children.
function treeTicks(pid) {
  let total = 0;
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    total += [11, 12, 13, 14].reduce((sum, i) => sum + Number(fields[i]), 0);
  } catch {
    return 0;
  }
  for (const child of childProcesses(pid)) total += treeTicks(child);
  return total;
}

// Children's CPU time of 15 get_status runs, from the shell's `times`.
function getStatusSeconds() {
  const out = execFileSync(
    "bash",
    [
      "-c",
      `for i in $(seq 15); do "$0" get_status "$1" >/dev/null; done; times`,
      invoke,
      JSON.stringify({ path: filesRepo }),
    ],
    { encoding: "utf8" },
  );
  const line = out.trim().split("\n").at(-1);
  return [...line.matchAll(/(\d+)m([\d.]+)s/g)].reduce(
    (sum, [, m, s]) => sum + Number(m) * 60 + Number(s),
    0,
  );
}

const { env, remove } = makeSandbox("refresh-bench");
const driver = await startDriver(env);
const probe = join(filesRepo, "refresh-bench-probe.txt");
// A tracked file deep in the list, changed and put back: the reload then
// brings a changed entry in the middle of the list instead of a new one.
const trackedName = execFileSync("git", ["-C", filesRepo, "ls-files"], {
  encoding: "utf8",
  maxBuffer: 64 << 20,
})
  .split("\n")
  .filter(Boolean)
  .at(-5000);
const tracked = join(filesRepo, trackedName);
const trackedText = readFileSync(tracked);
let failed = false;
let thread = null;
let helpers = null;
const loadAverage = () => readFileSync("/proc/loadavg", "utf8").split(" ")[0];
try {
  const browser = await driver.session([filesRepo]);
  const pid = await waitFor("the program", () => programPid(driver.driver));
  // The first start's analytics notice is answered, as a user does once: a
  // modal overlay left open over the window makes every repaint beneath it
  // several times as costly as on the ordinary screen.
  await waitForMainWindow(browser);
  await waitFor(
    "the repository shown",
    () =>
      browser.execute(
        () => !!document.querySelector('[data-testid="summary-path"]'),
      ),
    180000,
  );
  // The fetch after opening and the first status pass end first.
  await sleep(15000);

  const idleRounds = Number(process.env.REFRESH_BENCH_IDLE_ROUNDS ?? 2);
  for (let round = 1; round <= idleRounds; round++) {
    const before = treeTicks(pid);
    await sleep(60000);
    const idle = (treeTicks(pid) - before) / ticks;
    const reference = getStatusSeconds();
    console.log(
      `round ${round}: idle minute ${idle.toFixed(2)} s CPU, 15 get_status ${reference.toFixed(2)} s CPU ` +
        `(ratio ${(idle / reference).toFixed(2)}, goal <= 1.2)`,
    );
  }

  await browser.setTimeout({ script: 120000 });
  thread = sampleThread(webProcess(pid));
  helpers = showMarks ? sampleHelpers(webProcess(pid)) : null;
  const kind = await browser.execute(() => {
    window.__longest = 0;
    window.__tasks = [];
    window.__gaps = [];
    if (PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          window.__tasks.push(entry.duration);
          window.__longest = Math.max(window.__longest, entry.duration);
        }
      }).observe({ type: "longtask" });
      return "long-task observer";
    }
    // A heartbeat every few milliseconds: a gap is a task that held the thread.
    let last = performance.now();
    const beat = () => {
      const now = performance.now();
      const gap = now - last;
      if (gap > 50) window.__tasks.push(gap);
      if (gap > 20) window.__gaps.push([last, now]);
      last = now;
      window.__longest = Math.max(window.__longest, gap);
      setTimeout(beat, 4);
    };
    setTimeout(beat, 4);
    return "heartbeat";
  });
  // The heartbeat's gaps over 20 ms in epoch milliseconds, each with the
  // CPU time the page's main thread ran in it (its work, whatever the load
  // of the machine), and the interface's timing marks in between.
  const gapsAndMarks = async () => {
    const { origin, gaps, marks } = await browser.execute(() => ({
      origin: performance.timeOrigin,
      gaps: window.__gaps,
      marks: performance.getEntriesByType("mark").map((mark) => [mark.startTime, mark.name]),
    }));
    return {
      gaps: gaps.map(([from, to]) => ({
        at: origin + from,
        wall: to - from,
        work: thread.cpuBetween(origin + from, origin + to),
      })),
      marks: marks.map(([at, name]) => ({ at: origin + at, name })),
    };
  };
  // Every gap and mark, in order: ms from the first, and the main thread's
  // CPU ms since the event before.
  const timeline = ({ gaps, marks }) => {
    const events = [
      ...gaps.map((gap) => [
        gap.at,
        `gap ${gap.wall.toFixed(0)} ms, work ${gap.work.toFixed(0)} ms` +
          (gap.wall > 50 && helpers ? ` (${helpers.between(gap.at, gap.at + gap.wall)})` : ""),
      ]),
      ...marks.map((mark) => [mark.at, mark.name]),
    ].sort((a, b) => a[0] - b[0]);
    const first = events.length > 0 ? events[0][0] : 0;
    return events.map(([at, what], index) => {
      const cpu = index === 0 ? 0 : thread.cpuBetween(events[index - 1][0], at);
      return `${(at - first).toFixed(0).padStart(6)} +${cpu.toFixed(0).padStart(3)} cpu  ${what}`;
    });
  };
  const shows = (name, present) =>
    browser.execute(
      (name, present) =>
        document.querySelector('[data-testid="lane-unstaged"]')?.textContent.includes(name) ===
        present,
      name,
      present,
    );
  const baseName = trackedName.slice(trackedName.lastIndexOf("/") + 1);
  const changes = [];
  for (let round = 1; round <= 3; round++)
    changes.push(
      ["file made", "refresh-bench-probe.txt", true, () => writeFileSync(probe, "probe\n")],
      ["file removed", "refresh-bench-probe.txt", false, () => rmSync(probe, { force: true })],
    );
  for (let round = 1; round <= 2; round++)
    changes.push(
      ["tracked file changed", baseName, true, () => writeFileSync(tracked, "changed\n")],
      ["tracked file restored", baseName, false, () => writeFileSync(tracked, trackedText)],
    );
  for (const [label, name, present, change] of changes) {
    await browser.execute(() => {
      window.__longest = 0;
      window.__gaps = [];
      performance.clearMarks();
    });
    const started = Date.now();
    change();
    await waitFor("the reloaded bundle", () => shows(name, present), 60000);
    await sleep(500);
    const longest = await browser.execute(() => window.__longest);
    const seen = await gapsAndMarks();
    if (showMarks) for (const line of timeline(seen)) console.log(`  ${line}`);
    const works = seen.gaps.map((gap) => gap.work).sort((a, b) => b - a);
    const work = works[0] ?? 0;
    console.log(
      `bundle applied (${label}) after ${Date.now() - started} ms; ` +
        `longest main-thread task ${longest.toFixed(0)} ms (${kind}; goal < 50 ms), ` +
        `most main-thread CPU in one gap ${work.toFixed(0)} ms ` +
        `(next: ${works.slice(1, 5).map((ms) => ms.toFixed(0)).join(", ")}; ` +
        `gaps over 50 ms: ${works.filter((ms) => ms > 50).length}; load ${loadAverage()})`,
    );
  }
  await browser.deleteSession();
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  rmSync(probe, { force: true });
  writeFileSync(tracked, trackedText);
  thread?.stop();
  helpers?.stop();
  await driver.stop();
  remove();
}
process.exit(failed ? 1 : 0);
