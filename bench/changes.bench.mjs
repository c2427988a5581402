// Driven by bench/changes.sh: opens the changes repository in the real
// program and measures, in the page, the time from an action to the frame
// painted after it (the first drawing of the lanes and of the patch rows,
// select-all, a Shift-range) and the frame times while each list scrolls
// from end to end.
import { readFileSync } from "node:fs";
import {
  makeSandbox,
  programPid,
  startDriver,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import {
  describeFrames,
  frameWork,
  joinFrames,
  percentile,
  scrollSteps,
} from "./lib/frames.mjs";
import { pageFaults, settled, treeCpu, webProcess } from "./lib/thread_cpu.mjs";

const repo = process.env.BENCH_CHANGES_REPO;
const runs = Number(process.env.RUNS ?? 5);
const { env, remove } = makeSandbox("changes-bench");
const driver = await startDriver(env);
let program = 0;
let web = 0;

// The steps of each timed action; the page evaluates no strings, so each is
// a step the frame measure knows.
const actions = {
  // Nothing changes: the cost of one frame on this machine.
  idle: { kind: "idle" },
  listView: { kind: "click", selector: '[data-testid="changes-view-list"]' },
  selectAll: {
    kind: "key",
    selector: '[data-testid="lane-unstaged"]',
    key: "a",
    ctrl: true,
  },
  laneRange: {
    kind: "click",
    selector: '[data-testid="change-row"][data-lane="unstaged"]',
    last: true,
    child: "button",
    shift: true,
  },
  patchMiddle: {
    kind: "scroll",
    selector: '[data-testid="patch-rows"]',
    to: 0.5,
  },
  hunkAll: { kind: "click", selector: '[data-testid="hunk-check"]' },
  patchRange: {
    kind: "click",
    selector: '[data-testid="line-check"]',
    last: true,
    shift: true,
  },
};

// The named action's frame: its work (the action, style, layout and paint),
// and the web process's page faults from the action to the frame's end.
const timed = async (browser, name) => {
  const before = pageFaults(web);
  const result = await frameWork(browser, [actions[name]]);
  if (result.error) throw new Error(result.error);
  result.faults = pageFaults(web) - before;
  return result;
};

const load = () => readFileSync("/proc/loadavg", "utf8").split(" ")[0];

const report = (label, results) =>
  console.log(
    `${label}: ${describeFrames(joinFrames(results))} (goal <= 16); ` +
      `${percentile(
        results.map((result) => result.faults),
        0.5,
      )} page faults (median); ${results.length} runs, load ${load()}`,
  );

// Four screens a frame, end to end in at most 400 frames; or, with `rows`,
// that many rows a frame for 200 frames, as a wheel scrolls.
const scrolled = async (browser, selector, rows = 0) => {
  const rowHeight = await browser.execute(
    (selector) =>
      document.querySelector(selector).querySelector('[role="option"]')
        ?.offsetHeight ?? 1,
    selector,
  );
  const steps = await scrollSteps(
    browser,
    selector,
    rows > 0
      ? { pixels: rows * rowHeight, maxSteps: 200 }
      : { screens: 4, maxSteps: 400 },
  );
  const before = treeCpu(program);
  const faults = pageFaults(web);
  const run = await frameWork(browser, steps);
  if (run.error) throw new Error(run.error);
  run.programCpu = (treeCpu(program) - before) / run.work.length;
  run.faults = (pageFaults(web) - faults) / run.work.length;
  run.rows = await browser.execute(
    (selector) => document.querySelector(selector).dataset.count,
    selector,
  );
  return run;
};

const reportScroll = (label, run) =>
  console.log(
    `${label}: ${describeFrames(run)} (goal p95 < 16); CPU of the program ` +
      `and its web processes ${run.programCpu.toFixed(1)} ms, ` +
      `${run.faults.toFixed(0)} page faults a frame; ` +
      `${run.rows} rows, load ${load()}`,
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
  web = webProcess(program);
  await settled(program);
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
    idle.push(await timed(browser, "idle"));
    // A fresh drawing of every lane row: tree view, then back to the list.
    await browser.execute(() =>
      document.querySelector('[data-testid="changes-view-tree"]').click(),
    );
    await browser.executeAsync((done) =>
      requestAnimationFrame(() => setTimeout(done, 50)),
    );
    drawing.push(await timed(browser, "listView"));
    selectAll.push(await timed(browser, "selectAll"));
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
    shiftRange.push(await timed(browser, "laneRange"));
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
  // Opening the dialog: from the click to the first frame that shows its
  // rows (the patch read by the backend, parsed and drawn), the longest time
  // between two frames on the way (the task that parses the patch and makes
  // the rows falls into one), and the frame that paints the rows. The first
  // opening also loads the dialog's module and is left out.
  const opening = [];
  for (let run = 0; run <= runs; run++) {
    const result = await browser.executeAsync((done) => {
      requestAnimationFrame(() => {
        const t0 = performance.now();
        const gaps = [];
        let last = t0;
        document
          .querySelector(
            '[data-testid="change-row"][data-path="big.txt"] [data-testid="row-details"]',
          )
          .click();
        const frame = () => {
          const now = performance.now();
          gaps.push(now - last);
          last = now;
          if (now - t0 > 60000) done({ error: "no patch rows after 60 s" });
          else if (
            document.querySelector('[data-testid="patch-rows"] [role="option"]')
          ) {
            // The frame that drew the rows ends when this message arrives.
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
              gaps.push(performance.now() - last);
              done({ total: performance.now() - t0, gaps });
            };
            channel.port2.postMessage(0);
          } else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      });
    });
    if (result.error) throw new Error(result.error);
    if (run > 0) opening.push(result);
    if (run < runs) {
      await browser.execute(() =>
        document.querySelector('[data-testid="patch-close"]').click(),
      );
      await browser.executeAsync((done) =>
        requestAnimationFrame(() => setTimeout(done, 200)),
      );
    }
  }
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
    patchDrawing.push(await timed(browser, "patchMiddle"));
    // The hunk's box is on its head row, at the top of the list.
    await browser.executeAsync((done) => {
      const list = document.querySelector('[data-testid="patch-rows"]');
      list.scrollTop = 0;
      list.dispatchEvent(new Event("scroll"));
      requestAnimationFrame(() => setTimeout(done, 50));
    });
    hunkAll.push(await timed(browser, "hunkAll"));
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
    patchRange.push(await timed(browser, "patchRange"));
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
  console.log(
    `  opening, from the click to the drawn rows: p50 ${percentile(
      opening.map((result) => result.total),
      0.5,
    ).toFixed(
      0,
    )} ms; longest time between two frames on the way p50 ${percentile(
      opening.map((result) => Math.max(...result.gaps)),
      0.5,
    ).toFixed(0)} ms, style, layout and paint of the rows p50 ${percentile(
      opening.map((result) => result.gaps.at(-1)),
      0.5,
    ).toFixed(0)} ms (goal <= 16); ${opening.length} runs, load ${load()}`,
  );
  report("  jump to the middle and draw", patchDrawing);
  report("  select the whole hunk", hunkAll);
  report("  Shift-range over every line", patchRange);
  await reportScrolls(browser, "patch", '[data-testid="patch-rows"]');
  await browser.deleteSession();
} finally {
  await driver.stop();
  remove();
}
