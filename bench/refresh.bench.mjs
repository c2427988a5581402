// Driven by bench/refresh.sh. Opens the many-files repository in the real
// program, lets it settle, then measures side by side:
// - the CPU time of the program's process tree over one idle minute (user and
//   system time of every live process, plus what reaped children such as git
//   used) against the CPU time of 15 `get_status` runs through quarn-invoke;
// - the longest main-thread task while the quick check applies a reloaded
//   bundle (a file made and removed outside, three times each), from the
//   long-task observer where the web view has one, else from a heartbeat.
import { execFileSync } from "node:child_process";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  childProcesses,
  makeSandbox,
  programPid,
  sleep,
  startDriver,
  waitFor,
} from "../tests/e2e/support.mjs";

const filesRepo = process.env.BENCH_FILES_REPO;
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
let failed = false;
try {
  const browser = await driver.session([filesRepo]);
  const pid = await waitFor("the program", () => programPid(driver.driver));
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

  for (let round = 1; round <= 2; round++) {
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
  const kind = await browser.execute(() => {
    window.__longest = 0;
    window.__tasks = [];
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
      last = now;
      if (gap > 50) window.__tasks.push(gap);
      window.__longest = Math.max(window.__longest, gap);
      setTimeout(beat, 4);
    };
    setTimeout(beat, 4);
    return "heartbeat";
  });
  const shows = (present) =>
    browser.execute(
      (present) =>
        document
          .querySelector('[data-testid="lane-unstaged"]')
          ?.textContent.includes("refresh-bench-probe.txt") === present,
      present,
    );
  for (let round = 1; round <= 3; round++) {
    for (const present of [true, false]) {
      await browser.execute(() => (window.__longest = 0));
      const started = Date.now();
      if (present) writeFileSync(probe, "probe\n");
      else rmSync(probe, { force: true });
      await waitFor("the reloaded bundle", () => shows(present), 60000);
      await sleep(500);
      const longest = await browser.execute(() => window.__longest);
      console.log(
        `bundle applied (${present ? "file made" : "file removed"}) after ${Date.now() - started} ms; ` +
          `longest main-thread task ${longest.toFixed(0)} ms (${kind}; goal < 50 ms)`,
      );
    }
  }
  await browser.deleteSession();
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  rmSync(probe, { force: true });
  await driver.stop();
  remove();
}
process.exit(failed ? 1 : 0);
