// Driven by bench/first-screen.sh: starts the real program on each
// repository in turn and reads, in its page, the end of the first frame that
// draws both the first history rows and the changed files, against the
// moment the splash closed and the program's exec.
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
      if (shown && drawn)
        setTimeout(() => {
          window.__firstScreen = performance.timeOrigin + performance.now();
        }, 0);
      else requestAnimationFrame(poll);
    };
    requestAnimationFrame(poll);
    return late;
  });

const markTime = (browser, name) =>
  browser.execute((name) => {
    const mark = performance.getEntriesByName(name)[0];
    return mark ? performance.timeOrigin + mark.startTime : null;
  }, name);

const { env, remove } = makeSandbox("first-screen-bench");
const driver = await startDriver(env);
const results = new Map(repos.map((repo) => [repo, []]));
try {
  for (let run = 1; run <= runs; run++) {
    const line = [];
    for (const repo of repos) {
      const browser = await driver.session([repo]);
      const pid = await waitFor("the program", () => programPid(driver.driver));
      const late = await watch(browser);
      const drawn = await waitFor(
        "the first screen",
        () => browser.execute(() => window.__firstScreen ?? null),
        120000,
      );
      const closed = await markTime(browser, "quarn:splash-closed");
      const shownMark = await markTime(browser, "quarn:repository-shown");
      const readyAtClose = await browser.execute(
        () => window.__readyAtClose ?? null,
      );
      const exec = execTime(pid);
      await sleep(1000);
      const pss = treePss(pid) / 1024;
      await browser.deleteSession();
      const result = {
        delay: drawn - closed,
        mark: shownMark - closed,
        closed: closed - exec,
        drawn: drawn - exec,
        pss,
        late,
        readyAtClose,
      };
      results.get(repo).push(result);
      line.push(
        `${repo.split("/").pop()}: splash closed ${result.closed.toFixed(0)} ms after exec, ` +
          `rows and changed files drawn ${result.delay.toFixed(0)} ms later` +
          `${late ? " (watch installed late)" : ""}` +
          `${readyAtClose === false ? " (view not whole at the close)" : ""}` +
          ` (page mark ${result.mark.toFixed(0)} ms), ` +
          `${pss.toFixed(0)} MiB`,
      );
    }
    console.log(`run ${run}: ${line.join("; ")}`);
  }
  for (const [repo, list] of results) {
    const delay = median(list.map((r) => r.delay));
    console.log(
      `median of ${runs}, ${repo.split("/").pop()}: splash closed to first rows and changed files drawn ` +
        `${delay.toFixed(0)} ms (goal <= 100 ms, ${delay <= 100 ? "met" : "not met"}; ` +
        `view whole at the close in ${list.filter((r) => r.readyAtClose).length} of ${list.length}); ` +
        `exec to splash closed ${median(list.map((r) => r.closed)).toFixed(0)} ms, ` +
        `exec to drawn ${median(list.map((r) => r.drawn)).toFixed(0)} ms, ` +
        `PSS ${median(list.map((r) => r.pss)).toFixed(0)} MiB`,
    );
  }
} finally {
  await driver.stop();
  remove();
}
