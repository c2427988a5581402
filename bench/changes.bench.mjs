// Driven by bench/changes.sh: opens the changes repository in the real
// program and measures, in the page, the time from an action to the frame
// painted after it (the first drawing of the lanes and of the patch rows,
// select-all, a Shift-range) and the frame times while each list scrolls
// from end to end.
import { readFileSync } from "node:fs";
import {
  childProcesses,
  makeSandbox,
  programPid,
  startDriver,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import { installFrameWork, percentile } from "./lib/changes_frames.mjs";
import { webProcess } from "./lib/thread_cpu.mjs";

const repo = process.env.BENCH_CHANGES_REPO;
const runs = Number(process.env.RUNS ?? 5);
const { env, remove } = makeSandbox("changes-bench");
const driver = await startDriver(env);
let program = 0;
let web = 0;

// Runs the named action in the page at the start of a frame and answers
// that frame's work (the action, style, layout and paint) and the older
// figure, the time to a task after the next frame. The page evaluates no
// strings, so the actions are written here.
const timed = (browser, name) =>
  browser.executeAsync((name, done) => {
    const lastOf = (selector) =>
      [...document.querySelectorAll(selector)].at(-1);
    const actions = {
      // Nothing changes: the cost of one frame on this machine.
      idle: () => {},
      listView: () =>
        document.querySelector('[data-testid="changes-view-list"]').click(),
      selectAll: () => {
        const lane = document.querySelector('[data-testid="lane-unstaged"]');
        lane.focus();
        lane.dispatchEvent(
          new KeyboardEvent("keydown", {
            key: "a",
            ctrlKey: true,
            bubbles: true,
            cancelable: true,
          }),
        );
      },
      laneRange: () =>
        lastOf('[data-testid="change-row"][data-lane="unstaged"]')
          .querySelector("button")
          .dispatchEvent(
            new MouseEvent("click", { bubbles: true, shiftKey: true }),
          ),
      patchMiddle: () => {
        const list = document.querySelector('[data-testid="patch-rows"]');
        list.scrollTop = list.scrollHeight / 2;
        list.dispatchEvent(new Event("scroll"));
      },
      hunkAll: () =>
        document.querySelector('[data-testid="hunk-check"]').click(),
      patchRange: () =>
        lastOf('[data-testid="line-check"]').dispatchEvent(
          new MouseEvent("click", {
            bubbles: true,
            cancelable: true,
            shiftKey: true,
          }),
        ),
    };
    window.__frameWork(actions[name], done);
  }, name);

// `timed`, with the web process's page faults from the action to the task
// after the next frame.
const measured = async (browser, name) => {
  const before = faultsOf(web);
  const sample = await timed(browser, name);
  sample.faults = faultsOf(web) - before;
  return sample;
};

const load = () => readFileSync("/proc/loadavg", "utf8").split(" ")[0];

// `samples` are { work, interval } pairs.
const report = (label, samples) => {
  const work = samples.map((sample) => sample.work);
  const interval = samples.map((sample) => sample.interval);
  const script = samples.map((sample) => sample.script);
  const changes = samples.map((sample) => sample.changes);
  const faults = samples.map((sample) => sample.faults);
  console.log(
    `${label}: frame work median ${percentile(work, 0.5).toFixed(1)} ms, p95 ${percentile(work, 0.95).toFixed(1)} ms (goal <= 16), script ${percentile(script, 0.5).toFixed(1)} ms, ${percentile(changes, 0.5)} DOM changes, ${percentile(faults, 0.5)} page faults; ` +
      `interval to the next frame median ${percentile(interval, 0.5).toFixed(1)} ms; ${samples.length} runs, load ${load()}`,
  );
};

// CPU time of the program and its web processes, in ms: unlike the times
// measured in the page it hardly grows when other work shares the cores.
const cpuOf = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8")
    .replace(/^.*\) /, "")
    .split(" ");
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
};
const treeCpu = (pid) => {
  try {
    return (
      cpuOf(pid) +
      childProcesses(pid).reduce((sum, child) => sum + treeCpu(child), 0)
    );
  } catch {
    return 0;
  }
};

// Page faults of the web process so far. Without compositing, WebKit paints
// every update into new shared memory the size of the box around all that
// changed, and the first touch of each 4 KB page faults: the count per frame
// follows the area repainted and, unlike the times, hardly moves when other
// work loads the machine.
const faultsOf = (pid) => {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[7]);
  } catch {
    return 0;
  }
};

// Waits until the program has finished the work that follows opening the
// repository (under a quarter of a core for a second), at most a minute.
const settle = async () => {
  for (let waited = 0; waited < 60; waited++) {
    const before = treeCpu(program);
    await new Promise((done) => setTimeout(done, 1000));
    if (treeCpu(program) - before < 250) return;
  }
};

// Four screens a frame, end to end in at most 400 frames; or, with `rows`,
// that many rows a frame for 200 frames, as a wheel scrolls.
const scrolled = async (browser, selector, rows = 0) => {
  const before = treeCpu(program);
  const faults = faultsOf(web);
  const run = await browser.executeAsync(
    (selector, rows, done) =>
      window.__scrollWork(
        document.querySelector(selector),
        4,
        rows > 0 ? 200 : 400,
        done,
        rows,
      ),
    selector,
    rows,
  );
  run.cpu = (treeCpu(program) - before) / run.work.length;
  run.faults = (faultsOf(web) - faults) / run.work.length;
  return run;
};

const reportScroll = (label, run) =>
  console.log(
    `${label}: frame work median ${percentile(run.work, 0.5).toFixed(1)} ms, p95 ${percentile(run.work, 0.95).toFixed(1)} ms (goal < 16), ` +
      `longest ${Math.max(...run.work).toFixed(1)} ms, script median ${percentile(run.script, 0.5).toFixed(1)} ms, ${percentile(run.touched, 0.5)} DOM changes per frame; frame interval p95 ${percentile(run.intervals, 0.95).toFixed(1)} ms; ` +
      `CPU ${run.cpu.toFixed(1)} ms, ${run.faults.toFixed(0)} page faults per frame; ${run.work.length} frames, at most ${run.maxRows} rows drawn of ${run.rows}, load ${load()}`,
  );

// The list scrolled end to end, then at a wheel's pace.
const reportScrolls = async (browser, name, selector) => {
  reportScroll(
    `  scrolling the ${name} end to end`,
    await scrolled(browser, selector),
  );
  reportScroll(
    `  scrolling the ${name} three rows a frame`,
    await scrolled(browser, selector, 3),
  );
};

try {
  const browser = await driver.session([repo]);
  await browser.setTimeout({ script: 600000 });
  // A first start asks about analytics; left open, that notice would be
  // drawn over the lists in every frame.
  await waitForMainWindow(browser);
  program = programPid(driver.driver);
  await waitFor(
    "the changes lanes",
    () =>
      browser.execute(
        () =>
          Number(
            document.querySelector('[data-testid="lane-unstaged-list"]')
              ?.dataset.count ?? 0,
          ) >
          20000 - 1,
      ),
    300000,
  );
  await installFrameWork(browser);
  web = webProcess(program);
  await settle();
  const files = await browser.execute(
    () =>
      document.querySelector('[data-testid="lane-unstaged-list"]').dataset
        .count,
  );

  const idle = [];
  const drawing = [];
  const selectAll = [];
  const shiftRange = [];
  for (let run = 0; run < runs; run++) {
    idle.push(await measured(browser, "idle"));
    // A fresh drawing of every lane row: tree view, then back to the list.
    await browser.execute(() =>
      document.querySelector('[data-testid="changes-view-tree"]').click(),
    );
    await browser.executeAsync((done) =>
      requestAnimationFrame(() => setTimeout(done, 50)),
    );
    drawing.push(await measured(browser, "listView"));
    selectAll.push(await measured(browser, "selectAll"));
    // A plain click on the first row, then Shift on the last.
    await browser.execute(() => {
      document.querySelector('[data-testid="lane-unstaged-list"]').scrollTop =
        0;
    });
    await browser.executeAsync((done) =>
      requestAnimationFrame(() => setTimeout(done, 50)),
    );
    await browser.execute(() =>
      document
        .querySelector(
          '[data-testid="change-row"][data-lane="unstaged"] button',
        )
        .click(),
    );
    await browser.executeAsync((done) => {
      const list = document.querySelector('[data-testid="lane-unstaged-list"]');
      list.scrollTop = list.scrollHeight;
      list.dispatchEvent(new Event("scroll"));
      requestAnimationFrame(() => setTimeout(done, 50));
    });
    shiftRange.push(await measured(browser, "laneRange"));
  }
  console.log(`changes panel with ${files} changed files:`);
  report("  reference, a frame where nothing changes", idle);
  report("  first drawing of the lanes", drawing);
  report("  select-all (Ctrl+A)", selectAll);
  report("  Shift-range over the whole lane", shiftRange);
  await reportScrolls(browser, "lane", '[data-testid="lane-unstaged-list"]');

  // The patch dialog on big.txt.
  await browser.execute(() => {
    const list = document.querySelector('[data-testid="lane-unstaged-list"]');
    list.scrollTop = 0;
  });
  await browser.executeAsync((done) =>
    requestAnimationFrame(() => setTimeout(done, 50)),
  );
  await browser.execute(() =>
    document
      .querySelector(
        '[data-testid="change-row"][data-path="big.txt"] [data-testid="row-details"]',
      )
      .click(),
  );
  await waitFor(
    "the patch rows",
    () =>
      browser.execute(
        () =>
          Number(
            document.querySelector('[data-testid="patch-rows"]')?.dataset
              .count ?? 0,
          ) > 0,
      ),
    300000,
  );
  const patchRows = await browser.execute(
    () => document.querySelector('[data-testid="patch-rows"]').dataset.count,
  );
  const patchDrawing = [];
  const hunkAll = [];
  const patchRange = [];
  for (let run = 0; run < runs; run++) {
    // Closing and reopening from the loaded text is measured without the
    // backend: the dialog's parse and first drawing.
    patchDrawing.push(await measured(browser, "patchMiddle"));
    // The hunk's box is on its head row, at the top of the list.
    await browser.executeAsync((done) => {
      const list = document.querySelector('[data-testid="patch-rows"]');
      list.scrollTop = 0;
      list.dispatchEvent(new Event("scroll"));
      requestAnimationFrame(() => setTimeout(done, 50));
    });
    hunkAll.push(await measured(browser, "hunkAll"));
    await browser.execute(() =>
      document.querySelector('[data-testid="hunk-check"]')?.click(),
    );
    await browser.execute(() => {
      const list = document.querySelector('[data-testid="patch-rows"]');
      list.scrollTop = 0;
      list.dispatchEvent(new Event("scroll"));
    });
    await browser.executeAsync((done) =>
      requestAnimationFrame(() => setTimeout(done, 50)),
    );
    await browser.execute(() =>
      document.querySelector('[data-testid="line-check"]').click(),
    );
    await browser.executeAsync((done) => {
      const list = document.querySelector('[data-testid="patch-rows"]');
      list.scrollTop = list.scrollHeight;
      list.dispatchEvent(new Event("scroll"));
      requestAnimationFrame(() => setTimeout(done, 50));
    });
    patchRange.push(await measured(browser, "patchRange"));
    await browser.execute(() => {
      const clear = [
        ...document.querySelectorAll(
          '[data-testid="line-patch-dialog"] footer button',
        ),
      ][0];
      clear?.click();
    });
  }
  console.log(`line patch dialog with ${patchRows} rows:`);
  report("  jump to the middle and draw", patchDrawing);
  report("  select the whole hunk", hunkAll);
  report("  Shift-range over every line", patchRange);
  await reportScrolls(browser, "patch", '[data-testid="patch-rows"]');
  await browser.deleteSession();
} finally {
  await driver.stop();
  remove();
}
