// Driven by bench/changes.sh: opens the changes repository in the real
// program and measures, in the page, the time from an action to the frame
// painted after it (the first drawing of the lanes and of the patch rows,
// select-all, a Shift-range) and the frame times while each list scrolls
// from end to end.
import { makeSandbox, startDriver, waitFor } from "../tests/e2e/support.mjs";
import { scrollFrames } from "./lib/scroll.mjs";

const repo = process.env.BENCH_CHANGES_REPO;
const runs = Number(process.env.RUNS ?? 5);
const { env, remove } = makeSandbox("changes-bench");
const driver = await startDriver(env);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Runs the named action in the page and answers the milliseconds until the
// frame after it has been painted (a task queued from the next animation
// frame). The page evaluates no strings, so the actions are written here.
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
    const start = performance.now();
    actions[name]();
    requestAnimationFrame(() =>
      setTimeout(() => done(performance.now() - start), 0),
    );
  }, name);

const p95 = (frames) => {
  const sorted = frames.slice(1).sort((a, b) => a - b);
  return {
    p95: sorted[Math.floor(sorted.length * 0.95)],
    longest: sorted.at(-1),
    count: sorted.length,
  };
};

const report = (label, values) =>
  console.log(
    `${label}: median ${median(values).toFixed(1)} ms, longest ${Math.max(...values).toFixed(1)} ms of ${values.length} (goal <= 16)`,
  );

try {
  const browser = await driver.session([repo]);
  await browser.setTimeout({ script: 600000 });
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
  const laneScroll = p95(
    (await scrollFrames(browser, '[data-testid="lane-unstaged-list"]', 4, 400))
      .frames,
  );
  console.log(
    `  scrolling the lane end to end: 95th percentile ${laneScroll.p95.toFixed(1)} ms (goal < 16), longest ${laneScroll.longest.toFixed(1)} ms over ${laneScroll.count} frames`,
  );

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
  report("  jump to the middle and draw", patchDrawing);
  report("  select the whole hunk", hunkAll);
  report("  Shift-range over every line", patchRange);
  const patchScroll = p95(
    (await scrollFrames(browser, '[data-testid="patch-rows"]', 4, 400)).frames,
  );
  console.log(
    `  scrolling the patch end to end: 95th percentile ${patchScroll.p95.toFixed(1)} ms (goal < 16), longest ${patchScroll.longest.toFixed(1)} ms over ${patchScroll.count} frames`,
  );
  await browser.deleteSession();
} finally {
  await driver.stop();
  remove();
}
