// Driven by bench/inspection.sh: the explorer of the 100,000-file
// repository and the blame of a 20,000-line file in the real program. Each
// step is timed as the main thread's work for the frame it lands in (see
// lib/frames.mjs), the old frame interval beside it: "Expand
// all" and "Collapse all", the expanded tree scrolled from end to end, each
// keystroke of the global search's files mode, and in the blame each
// keystroke of the search and a scroll through the lines.
import {
  makeSandbox,
  scriptContextMenu,
  startDriver,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import {
  describeFrames,
  frameWork,
  pickFrames,
  scrollSteps,
  typingSteps,
} from "./lib/frames.mjs";
import { pageCpu } from "./lib/thread_cpu.mjs";

const filesRepo = process.env.BENCH_FILES_REPO;
const blameRepo = process.env.BENCH_BLAME_REPO;
const { env, remove } = makeSandbox("inspection-bench");
const driver = await startDriver(env);

// The steps' frame work, and the page's main-thread CPU time per step.
const frames = async (browser, steps) => {
  const before = pageCpu(driver.driver.pid);
  const result = await frameWork(browser, steps);
  if (result.error) throw new Error(result.error);
  const after = pageCpu(driver.driver.pid);
  result.cpu =
    before === null || after === null ? null : (after - before) / steps.length;
  return result;
};
// A list scrolled from top to end, `screens` a frame.
const scrolling = async (browser, name, list, screens, maxSteps) => {
  const result = await frames(
    browser,
    await scrollSteps(browser, list, { screens, maxSteps }),
  );
  console.log(
    `${name} scroll, ${screens} screens a frame: ${describeFrames(result)}`,
  );
};
const shown = (browser, selector) =>
  browser.execute(
    (selector) => document.querySelector(selector) !== null,
    selector,
  );

try {
  const browser = await driver.session([filesRepo]);
  await browser.setTimeout({ script: 110000 });
  // A first start asks about analytics in a dialog; left open, it would be
  // painted under every frame measured here.
  await waitForMainWindow(browser);
  await waitFor(
    "the explorer",
    () => shown(browser, '[data-testid="explorer-row"]'),
    180000,
  );
  // Wait for the tree of all the files, not the first slice of it.
  await waitFor("the whole tree", () =>
    browser.execute(() => {
      const button = document.querySelector(
        '[data-testid="explorer-expand-all"]',
      );
      return button !== null && !button.disabled;
    }),
  );
  const toggles = await frames(
    browser,
    Array.from({ length: 6 }, (_, i) => ({
      kind: "click",
      selector: `[data-testid="explorer-${i % 2 ? "collapse" : "expand"}-all"]`,
    })),
  );
  await frames(browser, [
    { kind: "click", selector: '[data-testid="explorer-expand-all"]' },
  ]);
  const rows = await browser.execute(
    () => document.querySelector('[data-testid="file-list"]').dataset.count,
  );
  console.log(
    `explorer "Expand all" (${rows} rows): ${describeFrames(pickFrames(toggles, 2, 0))}`,
  );
  console.log(
    `explorer "Collapse all": ${describeFrames(pickFrames(toggles, 2, 1))}`,
  );
  const list = '[data-testid="file-list"]';
  await scrolling(browser, "explorer", list, 4, 400);
  const nearby = await frames(
    browser,
    await scrollSteps(browser, list, { screens: 0.25, maxSteps: 200 }),
  );
  console.log(
    `explorer scroll, a quarter screen a frame: ${describeFrames(nearby)}`,
  );

  // Files mode: the path order made in the background once the dialog is
  // open, then each keystroke.
  const ordering = await browser.executeAsync((done) => {
    const start = performance.now();
    document.querySelector('button[title="Global search"]').click();
    const poll = () => {
      document.querySelector('[data-testid="search-tab-files"]')?.click();
      const panel = document.querySelector('[data-testid="search-files"]');
      if (panel?.dataset.ordered === "true") done(performance.now() - start);
      else setTimeout(poll, 5);
    };
    poll();
  });
  console.log(
    `files mode: path order ready ${ordering.toFixed(0)} ms after the dialog opened (in slices, in the background)`,
  );
  const field = '[data-testid="search-file-query"]';
  const keys = await frames(browser, [
    ...typingSteps(field, "f0012 txt"),
    ...typingSteps(field, "d00"),
    ...typingSteps(field, "txt"),
  ]);
  console.log(`files mode keystrokes: ${describeFrames(keys)}`);
  await browser.deleteSession();

  if (blameRepo) {
    const blame = await driver.session([blameRepo]);
    await blame.setTimeout({ script: 110000 });
    await waitForMainWindow(blame);
    const row = '[data-testid="explorer-row"][data-path="src"]';
    await waitFor("the explorer", () => shown(blame, row), 60000);
    await blame.execute(() =>
      document.querySelector('[data-testid="explorer-expand-all"]').click(),
    );
    const file = '[data-testid="explorer-row"][data-path="src/long.ts"]';
    await waitFor("the file", () => shown(blame, file));
    await scriptContextMenu(blame, file);
    await waitFor("the menu", () =>
      shown(blame, '[data-testid="explorer-menu-blame"]'),
    );
    await blame.execute(() =>
      document.querySelector('[data-testid="explorer-menu-blame"]').click(),
    );
    await waitFor(
      "the blame",
      () => shown(blame, '[data-testid="blame-line"]'),
      60000,
    );
    const search = '[data-testid="blame-search"]';
    const typed = await frames(blame, [
      ...typingSteps(search, "grace@"),
      ...typingSteps(search, "value1"),
      ...typingSteps(search, "rev 3"),
      { kind: "input", selector: search, value: "" },
    ]);
    console.log(`blame of 20,000 lines, keystrokes: ${describeFrames(typed)}`);
    const lines = '[data-testid="blame-lines"]';
    await scrolling(blame, "blame", lines, 4, 300);
    await frames(blame, [{ kind: "input", selector: search, value: "text 1" }]);
    const marked = await frames(
      blame,
      await scrollSteps(blame, lines, { screens: 1, maxSteps: 300 }),
    );
    console.log(
      `blame scroll with highlights, a screen a frame: ${describeFrames(marked)}`,
    );
    await blame.deleteSession();
  }
} finally {
  await driver.stop();
  remove();
}
