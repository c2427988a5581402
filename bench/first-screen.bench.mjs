// Driven by bench/first-screen.sh: starts the real program on each
// repository in turn and reads when the first history rows and the changed
// files show, against the moment the splash closed and the program's exec.
//
// Two readings. On screen (build/screen_watch): from the splash window
// leaving the screen to the first look at the main window whose first
// history row and first changed-file row match, pixel for pixel, the rows
// as a warm-up start of the same repository left them; that is what the
// user sees, and the goal is read from it. In the page: the end of the
// page's own first frame after the close. The page has drawn its view
// offscreen behind the splash, and the window shows that picture as soon
// as it maps; the page's own first frame after the close draws the same
// picture again, so it comes later than what is seen.
import { spawn } from "node:child_process";
import { join } from "node:path";
import { createInterface } from "node:readline";
import {
  makeSandbox,
  programPid,
  sleep,
  startDriver,
  waitFor,
} from "../tests/e2e/support.mjs";
import { execTime, median, treePss } from "./lib/process.mjs";

const runs = Number(process.env.RUNS ?? 5);
const repos = process.env.BENCH_FIRST_SCREEN_REPOS.split(" ");
const screenWatch = process.env.BENCH_SCREEN_WATCH;

// The boxes, inside the window, of the first history row and the first
// changed-file row, as screen_watch takes them.
const rowBoxes = (browser) =>
  browser.execute(() =>
    ['[data-testid="commit-row"]', '[data-testid="change-row"]'].map(
      (selector) => {
        const box = document.querySelector(selector).getBoundingClientRect();
        const left = Math.max(0, Math.ceil(box.left));
        const top = Math.max(0, Math.ceil(box.top));
        const right = Math.min(innerWidth, Math.floor(box.right));
        const bottom = Math.min(innerHeight, Math.floor(box.bottom));
        return `${left},${top},${right - left},${bottom - top}`;
      },
    ),
  );

const runWatch = (args) => {
  const child = spawn(screenWatch, args, {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const lines = createInterface({ input: child.stdout });
  const seen = {};
  let ready;
  const started = new Promise((resolve) => (ready = resolve));
  lines.on("line", (line) => {
    if (process.env.SCREEN_WATCH_TRACE) console.log("WATCH", line);
    const [word, value] = line.split(" ");
    seen[word] = Number(value);
    if (word === "ready") ready();
  });
  const done = new Promise((resolve) => child.on("close", () => resolve(seen)));
  return { started, done, stop: () => child.kill() };
};

// Installed as soon as the page answers: each frame after the splash has
// closed looks for history rows and changed-file rows on screen and notes
// the end of the first frame that has both. Behind the splash the main
// window's page draws offscreen, frames the user does not see: they do not
// count. Answers whether the splash had closed
// before it was installed (then the moment may have been missed).
const watch = (browser) =>
  browser.execute(() => {
    const late = performance.getEntriesByName("quarn:splash-closed").length > 0;
    const onScreen = (selector) => {
      const element = document.querySelector(selector);
      if (!element) return false;
      const box = element.getBoundingClientRect();
      return box.height > 0 && box.bottom > 0 && box.top < innerHeight;
    };
    const poll = () => {
      const shown =
        document.visibilityState === "visible" &&
        performance.getEntriesByName("quarn:splash-closed").length > 0;
      const drawn =
        onScreen('[data-testid="commit-row"]') &&
        onScreen('[data-testid="change-row"]');
      // Whether the view was whole in the first frame after the close: when
      // not, the splash let go at its longest wait and the figure counts the
      // rest of the repository's load, not the hand-over.
      if (shown && window.__readyAtClose === undefined)
        window.__readyAtClose = drawn;
      if (shown && drawn) {
        const row = document.querySelector('[data-testid="commit-row"]');
        window.__firstRowWidth = row.getBoundingClientRect().width;
        setTimeout(() => {
          window.__firstScreen = performance.timeOrigin + performance.now();
        }, 0);
      } else requestAnimationFrame(poll);
    };
    requestAnimationFrame(poll);
    return late;
  });

const markTime = (browser, name) =>
  browser.execute((name) => {
    const mark = performance.getEntriesByName(name)[0];
    return mark ? performance.timeOrigin + mark.startTime : null;
  }, name);

// The end of the first frame, after the close, that has both kinds of rows.
const firstScreen = (browser) =>
  waitFor(
    "the first screen",
    () => browser.execute(() => window.__firstScreen ?? null),
    120000,
  );

const { sandbox, env, remove } = makeSandbox("first-screen-bench");
const driver = await startDriver(env);
const results = new Map(repos.map((repo) => [repo, []]));
const boxes = new Map();
try {
  // One start of each repository, not counted, leaves the reference
  // picture of its rows.
  for (const repo of repos) {
    const browser = await driver.session([repo]);
    await watch(browser);
    await firstScreen(browser);
    await sleep(1500);
    const repoBoxes = await rowBoxes(browser);
    const reference = join(sandbox, `reference-${boxes.size}.pixels`);
    const capture = runWatch(["capture", reference, ...repoBoxes]);
    await capture.done;
    boxes.set(repo, { boxes: repoBoxes, reference });
    await browser.deleteSession();
  }
  for (let run = 1; run <= runs; run++) {
    const line = [];
    for (const repo of repos) {
      const { boxes: repoBoxes, reference } = boxes.get(repo);
      const screen = runWatch(["watch", reference, "120000", ...repoBoxes]);
      await screen.started;
      const browser = await driver.session([repo]);
      const pid = await waitFor("the program", () => programPid(driver.driver));
      const late = await watch(browser);
      const drawn = await firstScreen(browser);
      const closed = await markTime(browser, "quarn:splash-closed");
      const shownMark = await markTime(browser, "quarn:repository-shown");
      const readyAtClose = await browser.execute(
        () => window.__readyAtClose ?? null,
      );
      const seen = await Promise.race([
        screen.done,
        sleep(10000).then(() => ({})),
      ]);
      screen.stop();
      const exec = execTime(pid);
      await sleep(1000);
      const pss = treePss(pid) / 1024;
      // Whether the history's rows changed width after the first screen (a
      // scrollbar that came with a later page).
      const widths = await browser.execute(() => [
        window.__firstRowWidth,
        document
          .querySelector('[data-testid="commit-row"]')
          .getBoundingClientRect().width,
      ]);
      await browser.deleteSession();
      const result = {
        seen: seen.shown !== undefined ? seen.shown - seen.vanished : null,
        blank: seen.mapped !== undefined ? seen.shown - seen.mapped : null,
        delay: drawn - closed,
        mark: shownMark - closed,
        closed: closed - exec,
        drawn: drawn - exec,
        pss,
        late,
        readyAtClose,
        moved: Math.abs(widths[1] - widths[0]) >= 0.5,
      };
      results.get(repo).push(result);
      line.push(
        `${repo.split("/").pop()}: splash closed ${result.closed.toFixed(0)} ms after exec, ` +
          (result.seen === null
            ? `rows and changed files not matched on screen (${(100 * (seen.unmatched ?? 1)).toFixed(1)}% differing)`
            : `rows and changed files on screen ${result.seen.toFixed(0)} ms after the splash left it ` +
              `(${result.blank.toFixed(0)} ms after the main window mapped)`) +
          `, in the page's own frame ${result.delay.toFixed(0)} ms after the close` +
          `${late ? " (watch installed late)" : ""}` +
          `${readyAtClose === false ? " (view not whole at the close)" : ""}` +
          ` (page mark ${result.mark.toFixed(0)} ms), ` +
          `${result.moved ? `rows ${widths[0]} → ${widths[1]} px wide, ` : ""}` +
          `${pss.toFixed(0)} MiB`,
      );
    }
    console.log(`run ${run}: ${line.join("; ")}`);
  }
  for (const [repo, list] of results) {
    const matched = list.filter((r) => r.seen !== null);
    const seen = matched.length ? median(matched.map((r) => r.seen)) : null;
    const delay = median(list.map((r) => r.delay));
    console.log(
      `median of ${runs}, ${repo.split("/").pop()}: splash left the screen to first rows and changed files on it ` +
        (seen === null
          ? "never matched"
          : `${seen.toFixed(0)} ms (goal <= 100 ms, ${seen <= 100 ? "met" : "not met"}; ` +
            `matched in ${matched.length} of ${list.length}; the slowest ${Math.max(...matched.map((r) => r.seen)).toFixed(0)} ms)`) +
        `; page's own first frame ${delay.toFixed(0)} ms after the close (` +
        `view whole at the close in ${list.filter((r) => r.readyAtClose).length} of ${list.length}); ` +
        `exec to splash closed ${median(list.map((r) => r.closed)).toFixed(0)} ms, ` +
        `exec to drawn ${median(list.map((r) => r.drawn)).toFixed(0)} ms, ` +
        `PSS ${median(list.map((r) => r.pss)).toFixed(0)} MiB; ` +
        `rows changed width after the first screen in ${list.filter((r) => r.moved).length} of ${list.length}`,
    );
  }
} finally {
  await driver.stop();
  remove();
}
