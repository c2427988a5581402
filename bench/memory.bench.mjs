// Driven by bench/memory.sh: PSS of the real program's process tree and of
// its web process around the blame of a long file and while a long history
// is scrolled. Each figure is read once the tree has been idle for a second.
import { readFileSync } from "node:fs";
import {
  childProcesses,
  makeSandbox,
  processName,
  programPid,
  scriptContextMenu,
  sleep,
  startDriver,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import { median } from "./lib/process.mjs";

const historyRepo = process.env.BENCH_HISTORY_REPO;
const blameRepo = process.env.BENCH_BLAME_REPO;
const blameLines = process.env.BENCH_BLAME_LINES;
const runs = Number(process.env.RUNS ?? 3);
// The interface asks the web process for a release once things have been
// quiet for a moment after a close, and for a second one a while after
// (RELEASE_DELAY_MS and FOLLOW_UP_MS in ui/src/lib/logic/memoryRelease.ts):
// each figure after closing is read only once its release is done.
const FIRST_RELEASE_WAIT_MS = 2500;
const SECOND_RELEASE_WAIT_MS = 4000;

// A field of smaps_rollup in MiB.
const rollup = (pid, ...fields) => {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return (
      fields.reduce(
        (sum, field) =>
          sum +
          Number(new RegExp(`^${field}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0),
        0,
      ) / 1024
    );
  } catch {
    return 0;
  }
};
const pss = (pid) => rollup(pid, "Pss");
const tree = (pid) => [pid, ...childProcesses(pid).flatMap(tree)];
const treePss = (pid) => tree(pid).reduce((sum, p) => sum + pss(p), 0);
// The tree's own pages, which other programs mapping the same libraries do
// not move the way they move its PSS: a steadier figure for what a view
// adds.
const treePrivate = (pid) =>
  tree(pid).reduce(
    (sum, p) => sum + rollup(p, "Private_Clean", "Private_Dirty"),
    0,
  );
const webPss = (pid) =>
  tree(pid)
    .filter((p) => processName(p).startsWith("WebKitWebProces"))
    .reduce((sum, p) => sum + pss(p), 0);
const ticks = (pid) =>
  tree(pid).reduce((sum, p) => {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      return sum + Number(fields[11]) + Number(fields[12]);
    } catch {
      return sum;
    }
  }, 0);
// Waits until the tree used under a tenth of a core over a second (at most
// 30 s), then reads both figures.
async function settled(pid) {
  for (let i = 0; i < 30; i++) {
    const before = ticks(pid);
    await sleep(1000);
    if (ticks(pid) - before < 10) break;
  }
  return { tree: treePss(pid), web: webPss(pid), own: treePrivate(pid) };
}
const shown = (browser, selector) =>
  browser.execute(
    (selector) => document.querySelector(selector) !== null,
    selector,
  );
const mib = (value) => `${value.toFixed(0)} MiB`;

const { env, remove } = makeSandbox("memory-bench");
const driver = await startDriver(env);
try {
  // The blame: opened from the explorer's menu, closed with its button.
  const added = [];
  const kept = [];
  const keptFirst = [];
  const addedOwn = [];
  const keptOwn = [];
  for (let run = 1; run <= runs; run++) {
    const browser = await driver.session([blameRepo]);
    await browser.setTimeout({ script: 110000 });
    const pid = await waitFor("the program", () => programPid(driver.driver));
    await waitForMainWindow(browser);
    const row = '[data-testid="explorer-row"][data-path="src"]';
    await waitFor("the explorer", () => shown(browser, row), 60000);
    await browser.execute(() =>
      document.querySelector('[data-testid="explorer-expand-all"]').click(),
    );
    const file = '[data-testid="explorer-row"][data-path="src/long.ts"]';
    await waitFor("the file", () => shown(browser, file));
    const before = await settled(pid);
    await scriptContextMenu(browser, file);
    await waitFor("the menu", () =>
      shown(browser, '[data-testid="explorer-menu-blame"]'),
    );
    await browser.execute(() =>
      document.querySelector('[data-testid="explorer-menu-blame"]').click(),
    );
    await waitFor(
      "the blame",
      () => shown(browser, '[data-testid="blame-line"]'),
      60000,
    );
    const open = await settled(pid);
    await browser.execute(() =>
      document
        .querySelector('[data-testid="blame-dialog"] button[aria-label]')
        .click(),
    );
    await waitFor(
      "the blame to close",
      async () => !(await shown(browser, '[data-testid="blame-dialog"]')),
    );
    await sleep(FIRST_RELEASE_WAIT_MS);
    const first = await settled(pid);
    await sleep(SECOND_RELEASE_WAIT_MS);
    const after = await settled(pid);
    await browser.deleteSession();
    added.push(open.tree - before.tree);
    keptFirst.push(first.tree - before.tree);
    kept.push(after.tree - before.tree);
    addedOwn.push(open.own - before.own);
    keptOwn.push(after.own - before.own);
    console.log(
      `run ${run}, blame of ${blameLines} lines: tree ${mib(before.tree)} before, ${mib(open.tree)} open, ` +
        `${mib(first.tree)} after the first release, ${mib(after.tree)} after the second ` +
        `(web process ${mib(before.web)}, ${mib(open.web)}, ${mib(first.web)}, ${mib(after.web)}; ` +
        `tree's own pages ${mib(before.own)}, ${mib(open.own)}, ${mib(first.own)}, ${mib(after.own)})`,
    );
  }
  console.log(
    `median of ${runs}, blame of ${blameLines} lines: ${mib(median(added))} more while open (goal <= 50 MiB), ` +
      `${mib(median(keptFirst))} kept after the first release, ${mib(median(kept))} after the second; ` +
      `own pages ${mib(median(addedOwn))} more while open, ${mib(median(keptOwn))} kept`,
  );

  // The history, unless only the blame is asked for.
  if (historyRepo) {
    // The history: the list scrolled to its end again and again, each time
    // loading the next page, then up and down over what is loaded, short of
    // its end.
    const browser = await driver.session([historyRepo]);
    await browser.setTimeout({ script: 300000 });
    const pid = await waitFor("the program", () => programPid(driver.driver));
    await waitForMainWindow(browser);
    await waitFor(
      "the first history rows",
      () => shown(browser, '[data-testid="commit-row"]'),
      180000,
    );
    const list = '[data-testid="history-list"]';
    const count = () =>
      browser.execute(
        (list) => Number(document.querySelector(list).dataset.count),
        list,
      );
    const start = await settled(pid);
    console.log(
      `history: ${await count()} commits loaded, web process ${mib(start.web)}, tree ${mib(start.tree)}`,
    );
    for (const target of [1000, 5000, 10000, 20000]) {
      await waitFor(
        `${target} commits`,
        async () => {
          const loaded = await browser.execute((list) => {
            const element = document.querySelector(list);
            element.scrollTop = element.scrollHeight;
            element.dispatchEvent(new Event("scroll"));
            return Number(element.dataset.count);
          }, list);
          if (loaded >= target) return loaded;
          await sleep(50);
          return null;
        },
        600000,
      );
      const at = await settled(pid);
      console.log(
        `history: ${await count()} commits loaded by scrolling, web process ${mib(at.web)}, tree ${mib(at.tree)}`,
      );
    }
    // A pass scrolls far more than the interface's threshold for giving
    // memory back, so each figure is read after its releases (the first
    // once the list has been still for a while, the second after it);
    // reading sooner caught some passes before them and others after.
    // Without them the collector frees what a pass leaves behind only now
    // and then, and the engine's caches grow with every pass: enough passes
    // to tell a level from a climb, and the highest figure.
    const passes = Number(process.env.MEMORY_BENCH_PASSES ?? 10);
    const loaded = await settled(pid);
    const perPass = [];
    for (let pass = 1; pass <= passes; pass++) {
      // Short of the end, where the next page would load; one call a way,
      // within the driver's time limit for a call.
      for (const down of [false, true]) {
        await browser.execute(
          async (list, down) => {
            const element = document.querySelector(list);
            const frame = () => new Promise((r) => requestAnimationFrame(r));
            const end = element.scrollHeight - 4 * element.clientHeight;
            const steps = 100;
            for (let i = 0; i <= steps; i++) {
              const to = (end * i) / steps;
              element.scrollTop = down ? to : end - to;
              element.dispatchEvent(new Event("scroll"));
              await frame();
            }
          },
          list,
          down,
        );
      }
      await sleep(FIRST_RELEASE_WAIT_MS + SECOND_RELEASE_WAIT_MS);
      const at = await settled(pid);
      perPass.push(at.web);
      console.log(
        `history: ${await count()} commits, up and down pass ${pass}, web process ${mib(at.web)}, tree ${mib(at.tree)}`,
      );
    }
    const highest = Math.max(...perPass);
    console.log(
      `history: ${passes} passes from ${mib(loaded.web)}: web process at most ${mib(highest)} ` +
        `(pass ${perPass.indexOf(highest) + 1}), ${mib(perPass.at(-1))} after the last, ` +
        `lowest after a pass ${mib(Math.min(...perPass))}`,
    );
    await browser.deleteSession();
  }
} finally {
  await driver.stop();
  remove();
}
