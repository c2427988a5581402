// Driven by bench/interface.sh: starts the real program through
// WebKitWebDriver, alternating a start without a repository and a start with
// the history repository, and reads the page's performance marks against the
// program's exec time; then scrolls the file list of the many-files
// repository and reports its frame times.
import {
  makeSandbox,
  programPid,
  sleep,
  startDriver,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import { describeFrames, frameWork, scrollSteps } from "./lib/frames.mjs";
import { execTime, median, treePss } from "./lib/process.mjs";

const runs = Number(process.env.RUNS ?? 5);
const historyRepo = process.env.BENCH_HISTORY_REPO;
const filesRepo = process.env.BENCH_FILES_REPO;

const markTime = (browser, name) =>
  browser.execute((name) => {
    const mark = performance.getEntriesByName(name)[0];
    return mark ? performance.timeOrigin + mark.startTime : null;
  }, name);

const { env, remove } = makeSandbox("bench");
const driver = await startDriver(env);

async function start(args, mark) {
  const browser = await driver.session(args);
  const pid = await waitFor("the program", () => programPid(driver.driver));
  const at = await waitFor("the mark", () => markTime(browser, mark), 120000);
  const elapsed = at - execTime(pid);
  const splash =
    (await markTime(browser, "quarn:splash-closed")) - execTime(pid);
  await sleep(1000);
  const pss = treePss(pid) / 1024;
  return { browser, elapsed, splash, pss };
}

try {
  const empty = [];
  const opened = [];
  for (let run = 1; run <= runs; run++) {
    const a = await start([], "quarn:splash-closed");
    await a.browser.deleteSession();
    const b = await start([historyRepo], "quarn:repository-shown");
    await b.browser.deleteSession();
    empty.push(a);
    opened.push(b);
    console.log(
      `run ${run}: no repository ${a.elapsed.toFixed(0)} ms, ${a.pss.toFixed(0)} MiB; ` +
        `history repository shown ${b.elapsed.toFixed(0)} ms (splash closed at ${b.splash.toFixed(0)} ms), ` +
        `${b.pss.toFixed(0)} MiB`,
    );
  }
  const time =
    median(opened.map((r) => r.elapsed)) / median(empty.map((r) => r.elapsed));
  const memory =
    median(opened.map((r) => r.pss)) / median(empty.map((r) => r.pss));
  console.log(
    `median of ${runs}: exec to splash hand-over without a repository ` +
      `${median(empty.map((r) => r.elapsed)).toFixed(0)} ms, exec to the history repository shown ` +
      `${median(opened.map((r) => r.elapsed)).toFixed(0)} ms (ratio ${time.toFixed(2)}, goal <= 1.3); ` +
      `PSS ${median(empty.map((r) => r.pss)).toFixed(0)} MiB against ` +
      `${median(opened.map((r) => r.pss)).toFixed(0)} MiB (ratio ${memory.toFixed(2)}, goal <= 1.2)`,
  );

  // The file list of the many-files repository, scrolled end to end.
  const browser = await driver.session([filesRepo]);
  // Left open, the first start's analytics notice would be painted under
  // every measured frame.
  await waitForMainWindow(browser);
  await waitFor(
    "the file list",
    () =>
      browser.execute(
        () => document.querySelector('[data-testid="file-list"]') !== null,
      ),
    120000,
  );
  await browser.setTimeout({ script: 600000 });
  // The explorer starts with its folders closed: every file on rows first.
  // Its tree is built in slices after the list arrives.
  await waitFor(
    "every file on rows",
    () =>
      browser.execute(() => {
        document.querySelector('[data-testid="explorer-expand-all"]')?.click();
        return (
          Number(
            document.querySelector('[data-testid="file-list"]')?.dataset.count,
          ) > 1000
        );
      }),
    120000,
  );
  const list = '[data-testid="file-list"]';
  const steps = await scrollSteps(browser, list, {
    screens: 4,
    maxSteps: 1e9,
  });
  const rows = await browser.execute(
    (list) => document.querySelector(list).dataset.count,
    list,
  );
  const scroll = await frameWork(browser, steps);
  await browser.deleteSession();
  if (scroll.error) throw new Error(scroll.error);
  console.log(
    `file list of ${rows} files scrolled end to end, 4 screens a frame ` +
      `(goal: p95 < 16 ms, longest <= 50 ms): ${describeFrames(scroll)}`,
  );
} finally {
  await driver.stop();
  remove();
}
