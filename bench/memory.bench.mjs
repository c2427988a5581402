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

const pss = (pid) => {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) / 1024;
  } catch {
    return 0;
  }
};
const tree = (pid) => [pid, ...childProcesses(pid).flatMap(tree)];
const treePss = (pid) => tree(pid).reduce((sum, p) => sum + pss(p), 0);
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
  return { tree: treePss(pid), web: webPss(pid) };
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
    const after = await settled(pid);
    await browser.deleteSession();
    added.push(open.tree - before.tree);
    kept.push(after.tree - before.tree);
    console.log(
      `run ${run}, blame of ${blameLines} lines: tree ${mib(before.tree)} before, ${mib(open.tree)} open, ` +
        `${mib(after.tree)} after closing (web process ${mib(before.web)}, ${mib(open.web)}, ${mib(after.web)})`,
    );
  }
  console.log(
    `median of ${runs}, blame of ${blameLines} lines: ${mib(median(added))} more while open (goal <= 50 MiB), ` +
      `${mib(median(kept))} kept after closing`,
  );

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
  // memory back, so each figure is read after that release, which comes
  // once the list has been still for 1.5 s (RELEASE_DELAY_MS); reading
  // sooner caught some passes before it and others after. Without it the
  // collector frees what a pass leaves behind only now and then, and the
  // engine's caches grow with every pass: enough passes to tell a level
  // from a climb, and the highest figure.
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
    await sleep(2500);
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
} finally {
  await driver.stop();
  remove();
}
