// Driven by bench/open-changes.sh: opens the repository from the dashboard
// of the real program, again and again, and reads in the page the time from
// the click to the end of the first frame that paints changed-file rows;
// before each opening, with the program quiet on its dashboard, `git status`
// on the same repository is timed from here, so both meet the same state of
// the machine.
import { spawnSync } from "node:child_process";
import {
  makeSandbox,
  programPid,
  sleep,
  startDriver,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import { median } from "./lib/process.mjs";
import { settled } from "./lib/thread_cpu.mjs";

const repo = process.env.BENCH_OPEN_CHANGES_REPO;
const runs = Number(process.env.RUNS ?? 7);

const gitStatus = () => {
  const start = performance.now();
  const run = spawnSync("git", ["-C", repo, "status"], {
    stdio: ["ignore", "ignore", "inherit"],
  });
  if (run.status !== 0) throw new Error(`git status ended with ${run.status}`);
  return performance.now() - start;
};

// Clicks the repository's dashboard entry and answers the time to the end
// of the first frame with a changed-file row on screen, and the number of
// rows the changes panel lists.
const timedOpen = (browser) =>
  browser.executeAsync((repo, done) => {
    const entry = [
      ...document.querySelectorAll('[data-testid="dashboard-entry"]'),
    ].find((element) => element.dataset.path === repo);
    const button = entry?.querySelector("button");
    if (!button) {
      done({ error: "no dashboard entry for the repository" });
      return;
    }
    const onScreen = () => {
      if (document.querySelector('[data-testid="loading-overlay"]'))
        return false;
      const row = document.querySelector('[data-testid="change-row"]');
      if (!row) return false;
      const box = row.getBoundingClientRect();
      return box.height > 0 && box.bottom > 0 && box.top < innerHeight;
    };
    const start = performance.now();
    button.click();
    const poll = () => {
      if (performance.now() - start > 60000)
        done({ error: "no changed-file rows after 60 s" });
      else if (onScreen())
        // The frame that painted the rows ends when this task runs.
        setTimeout(() => {
          const answer = performance.getEntriesByName("open: status")[0];
          done({
            time: performance.now() - start,
            // An interface that shows nothing before the whole opening
            // sets no mark.
            status: answer ? answer.startTime - start : -1,
          });
        }, 0);
      else requestAnimationFrame(poll);
    };
    requestAnimationFrame(poll);
  }, repo);

const shownCount = (browser) =>
  browser.execute(() =>
    [
      ...document.querySelectorAll(
        '[data-testid^="lane-"][data-testid$="-list"]',
      ),
    ]
      .map((lane) => Number(lane.dataset.count))
      .reduce((sum, count) => sum + count, 0),
  );

const showing = (browser, what, selector) =>
  waitFor(
    what,
    () =>
      browser.execute(
        (selector) => !!document.querySelector(selector),
        selector,
      ),
    120000,
  );

// Back on the dashboard, once the opening, the loading after it and the
// dashboard's own status pass are over.
const toDashboard = async (browser, program) => {
  await browser.execute(() =>
    document.querySelector('[data-testid="view-management"]').click(),
  );
  await waitFor("the dashboard", () =>
    browser.execute(
      () => !!document.querySelector('[data-testid="dashboard-entry"]'),
    ),
  );
  await settled(program);
};

const { env, remove } = makeSandbox("open-changes-bench");
const driver = await startDriver(env);
try {
  await measure();
} finally {
  await driver.stop();
  remove();
}

async function measure() {
  // The first start opens the repository, so that the dashboard lists it.
  const browser = await driver.session([repo]);
  await browser.setTimeout({ script: 120000 });
  await waitForMainWindow(browser);
  await showing(browser, "the history", '[data-testid="commit-row"]');
  const pid = programPid(driver.driver);
  const program = [];
  const answered = [];
  const git = [];
  // One opening and one `git status` of each to warm up, then the runs.
  for (let run = 0; run <= runs; run++) {
    await toDashboard(browser, pid);
    const status = gitStatus();
    await sleep(300);
    const opened = await timedOpen(browser);
    if (opened.error) throw new Error(opened.error);
    await showing(browser, "the history", '[data-testid="commit-row"]');
    const files = await shownCount(browser);
    if (run === 0) continue;
    program.push(opened.time);
    answered.push(opened.status);
    git.push(status);
    console.log(
      `run ${run}: changed-file rows ${opened.time.toFixed(0)} ms after the click ` +
        `(status answer in the page at ${opened.status.toFixed(0)} ms, ` +
        `${files} changed files listed); git status ${status.toFixed(0)} ms, ` +
        `${(opened.time / status).toFixed(2)}x`,
    );
  }
  const ratio = median(program) / median(git);
  console.log(
    `median of ${runs}: changed-file rows painted ${median(program).toFixed(0)} ms ` +
      `after the click (status answer in the page ${median(answered).toFixed(0)} ms; ` +
      `from the answer to the painted rows ${median(program.map((time, i) => time - answered[i])).toFixed(0)} ms), ` +
      `git status ${median(git).toFixed(0)} ms; median of the runs' ratios ` +
      `${median(program.map((time, i) => time / git[i])).toFixed(2)}x; medians' ratio ` +
      `${ratio.toFixed(2)}x (goal <= 1.5, ${ratio <= 1.5 ? "met" : "not met"})`,
  );
  await browser.deleteSession();
}
