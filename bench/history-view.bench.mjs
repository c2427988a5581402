// Driven by bench/history-view.sh: the history panel and the side-by-side
// comparison in the real program.
// 1. The 100,000-commit repository: the older commits come in one page
//    through "Load older commits" (the page asks for all of them), then the
//    list scrolls in jumps that land on rows never drawn before, and in
//    wheel-sized steps.
// 2. Fast flicks: 600 px a frame through 5,000 loaded commits, then the same
//    flicks with the rows' content hidden and taken out (the floor).
// 3. A repository whose last commit rewrites a file over 20,000 lines: from
//    the click on the file in the commit's file list to the frame that shows
//    its rows side by side, then the panes scroll in the same two ways.
import {
  makeSandbox,
  sleep,
  startDriver,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import {
  describeFrames,
  frameWork,
  percentile,
  scrollSteps,
} from "./lib/frames.mjs";

const historyRepo = process.env.BENCH_HISTORY_REPO;
const rewriteRepo = process.env.BENCH_REWRITE_REPO;
const runs = Number(process.env.RUNS ?? 3);
// HISTORY_VIEW_PARTS=compare (or history, or flick) runs that part alone.
const parts = (
  process.env.HISTORY_VIEW_PARTS ?? "history,flick,compare"
).split(",");

const { env, remove } = makeSandbox("history-view-bench");
const driver = await startDriver(env);

const exists = (browser, selector) =>
  browser.execute(
    (selector) => document.querySelector(selector) !== null,
    selector,
  );

// Clicks from page script and resolves with the time to the end of the
// first frame in which `ready` finds its element, and when (from the click)
// the last piece of the comparison's answer came: the command and the
// transfer take up to there, reading and drawing the rest.
const clickToPainted = (browser, click, ready) =>
  browser.executeAsync(
    (click, ready, done) => {
      const ipc = window.webkit.messageHandlers.ipc;
      if (!ipc.__timed) {
        const post = ipc.postMessage.bind(ipc);
        ipc.postMessage = (message) =>
          post(message).then((reply) => {
            const { command } = JSON.parse(message);
            if (
              command === "compare_file_to_parent" ||
              command === "plugin:ipc|piece"
            )
              ipc.__lastReply = performance.now();
            return reply;
          });
        ipc.__timed = true;
      }
      const channel = new MessageChannel();
      let t0 = 0;
      channel.port1.onmessage = () =>
        done({ total: performance.now() - t0, replies: ipc.__lastReply - t0 });
      const poll = () => {
        if (document.querySelector(ready)) channel.port2.postMessage(0);
        else requestAnimationFrame(poll);
      };
      t0 = performance.now();
      document.querySelector(click).click();
      requestAnimationFrame(poll);
    },
    click,
    ready,
  );

// The backend's share: the same command through the page's bridge alone,
// its answer read as the interface reads it.
const invokeTime = (browser, command, args) =>
  browser.executeAsync(
    (command, args, done) => {
      const t0 = performance.now();
      window.__QUARN__
        .invoke(command, args)
        .then(() => done(performance.now() - t0));
    },
    command,
    args,
  );

// The bare page's own measure on the history list: from one animation
// frame, scrollTop grows by 600 px and the next frame is asked for, until
// the end or 300 frames; the intervals between the frames' callbacks, as the
// user sees them (the list redraws its rows on the scroll event the browser
// sends a frame later, as on a real flick).
const rafFlicks = (browser, selector) =>
  browser.executeAsync((selector, done) => {
    const list = document.querySelector(selector);
    list.scrollTop = 0;
    setTimeout(() => {
      const gaps = [];
      let last = 0;
      const step = (now) => {
        if (last) gaps.push(now - last);
        last = now;
        list.scrollTop += 600;
        if (
          list.scrollTop + list.clientHeight < list.scrollHeight &&
          gaps.length < 300
        )
          requestAnimationFrame(step);
        else done(gaps);
      };
      requestAnimationFrame(step);
    }, 1000);
  }, selector);

// The list's frames for the steps, with the number of rows it holds and
// its height.
async function scrolled(browser, selector, rows, steps) {
  const result = await frameWork(browser, steps, { rows });
  if (result.error) throw new Error(result.error);
  return {
    ...result,
    ...(await browser.execute((selector) => {
      const list = document.querySelector(selector);
      return { count: Number(list.dataset.count), height: list.clientHeight };
    }, selector)),
  };
}

async function scrolls(browser, selector, rows) {
  // Jumps: 200 steps over the whole list, each a screen of rows not drawn
  // before. Wheel: 120 px a step, 300 steps.
  const jumps = await scrolled(
    browser,
    selector,
    rows,
    await scrollSteps(browser, selector, { screens: 1, maxSteps: 200 }),
  );
  const wheel = await scrolled(
    browser,
    selector,
    rows,
    await scrollSteps(browser, selector, { pixels: 120, maxSteps: 300 }),
  );
  return { jumps, wheel };
}

// A session on the history repository with `total` commits loaded: the
// first page, then one page of the older ones through "Load older commits".
// Answers the session and how long that page took to show.
async function historyLoaded(total) {
  const browser = await driver.session([historyRepo]);
  await browser.setTimeout({ script: 300000 });
  // The first-run notice would stay open above the list, and its
  // backdrop and shadows would be painted under every measured frame.
  await waitForMainWindow(browser);
  await waitFor(
    "the first history rows",
    () => exists(browser, '[data-testid="commit-row"]'),
    180000,
  );
  await browser.execute((total) => {
    window.__QUARN_PAGE_SIZE__ = total;
    window.loadStart = performance.now();
    document.querySelector('[data-testid="load-older"]').click();
  }, total);
  const loaded = await waitFor(
    `${total} commits`,
    () =>
      browser.execute((total) => {
        const count = Number(
          document.querySelector('[data-testid="history-list"]').dataset.count,
        );
        return count >= total
          ? { ms: performance.now() - window.loadStart, count }
          : null;
      }, total),
    600000,
  );
  return { browser, loaded };
}

try {
  await (async () => {
    if (!parts.includes("history")) return;
    const { browser, loaded } = await historyLoaded(100000);
    console.log(
      `history: ${loaded.count} commits shown ${loaded.ms.toFixed(0)} ms after "Load older commits" (one page of all of them)`,
    );
    // Past the background refresh that reloads all loaded commits.
    await sleep(6000);
    for (let run = 1; run <= runs; run++) {
      const { jumps, wheel } = await scrolls(
        browser,
        '[data-testid="history-list"]',
        '[data-testid="commit-row"]',
      );
      console.log(
        `history of ${jumps.count} commits, run ${run}, jumps of ${(jumps.height / 58).toFixed(0)}+ rows: ${describeFrames(jumps)}`,
      );
      console.log(
        `history of ${wheel.count} commits, run ${run}, 120 px steps: ${describeFrames(wheel)}`,
      );
    }
    // The floor of this machine and display: the same steps with the rows'
    // content hidden, so nothing in them is painted.
    await browser.execute(() => {
      const style = document.createElement("style");
      style.textContent =
        '[data-testid="commit-row"] > * { visibility: hidden !important }';
      document.head.append(style);
    });
    const floor = await scrolled(
      browser,
      '[data-testid="history-list"]',
      '[data-testid="commit-row"]',
      await scrollSteps(browser, '[data-testid="history-list"]', {
        pixels: 120,
        maxSteps: 300,
      }),
    );
    console.log(
      `history, 120 px steps with the rows' content hidden (the floor): ${describeFrames(floor)}`,
    );
    await browser.deleteSession();
  })();

  // Fast flicks: 600 px a frame through 5,000 loaded commits, the frames'
  // work and intervals beside the bare WebKitGTK page of 5,000 rows that
  // history-view.sh flicks the same way (HISTORY_VIEW_PARTS=flick).
  await (async () => {
    if (!parts.includes("flick")) return;
    const { browser } = await historyLoaded(5000);
    await sleep(6000);
    // A flick as the bare page makes it (the intervals between the frames),
    // then one through the frames' own measure (the work of each frame).
    const flick = async () => ({
      gaps: await rafFlicks(browser, '[data-testid="history-list"]'),
      flicks: await scrolled(
        browser,
        '[data-testid="history-list"]',
        '[data-testid="commit-row"]',
        await scrollSteps(browser, '[data-testid="history-list"]', {
          pixels: 600,
          maxSteps: 300,
        }),
      ),
    });
    for (let run = 1; run <= runs; run++) {
      const { gaps, flicks } = await flick();
      const ms = (q) => percentile(gaps, q).toFixed(1);
      console.log(
        `history of 5000+ commits, run ${run}, flicks of 600 px as the bare page makes them: ` +
          `frame interval p50 ${ms(0.5)} ms, p95 ${ms(0.95)} ms (${gaps.length} frames)`,
      );
      console.log(
        `history of ${flicks.count} commits, run ${run}, 600 px flicks: ${describeFrames(flicks)}`,
      );
    }
    // The flicks' floor on this machine: the same flicks with the rows'
    // content hidden (laid out, not painted), then taken out of the layout
    // too, which leaves the script that fills the rows, the rows' own boxes
    // and the frame around them.
    for (const [label, rule] of [
      ["the rows' content hidden", "visibility: hidden"],
      ["the rows' content taken out", "display: none"],
    ]) {
      await browser.execute((rule) => {
        document.getElementById("bench-floor")?.remove();
        const style = document.createElement("style");
        style.id = "bench-floor";
        style.textContent = `[data-testid="commit-row"] > * { ${rule} !important }`;
        document.head.append(style);
      }, rule);
      const { gaps, flicks } = await flick();
      console.log(
        `history, 600 px flicks with ${label} (the floor): frame interval p95 ` +
          `${percentile(gaps, 0.95).toFixed(1)} ms as the bare page makes them; ${describeFrames(flicks)}`,
      );
    }
    await browser.deleteSession();
  })();

  await (async () => {
    if (!parts.includes("compare")) return;
    const browser = await driver.session([rewriteRepo]);
    await browser.setTimeout({ script: 300000 });
    await waitForMainWindow(browser);
    await waitFor(
      "the history rows",
      () => exists(browser, '[data-testid="files-toggle"]'),
      180000,
    );
    await browser.execute(() =>
      document.querySelector('[data-testid="files-toggle"]').click(),
    );
    await waitFor("the commit's file", () =>
      exists(browser, '[data-testid="commit-file"]'),
    );
    const hash = await browser.execute(
      () => document.querySelector('[data-testid="commit-row"]').dataset.hash,
    );
    const backend = [];
    for (let run = 1; run <= runs; run++)
      backend.push(
        await invokeTime(browser, "compare_file_to_parent", {
          path: rewriteRepo,
          commit: hash,
          file: "big.txt",
          oldFile: null,
        }),
      );
    const opened = [];
    for (let run = 1; run <= runs; run++) {
      opened.push(
        await clickToPainted(
          browser,
          '[data-testid="commit-file"]',
          '[data-testid="pane-right"] .cell',
        ),
      );
      const rowCount = await browser.execute(
        () =>
          document.querySelector('[data-testid="pane-left"] > div')
            .offsetHeight / 20,
      );
      if (run === runs) {
        const { jumps, wheel } = await scrolls(
          browser,
          '[data-testid="pane-left"]',
          '[data-testid="pane-left"] .cell',
        );
        console.log(
          `side by side, ${rowCount} rows, jumps: ${describeFrames(jumps)}`,
        );
        console.log(
          `side by side, ${rowCount} rows, 120 px steps: ${describeFrames(wheel)}`,
        );
      }
      await browser.execute(() =>
        document.querySelector('[data-testid="compare-close"]').click(),
      );
      await waitFor(
        "the dialog to close",
        async () => !(await exists(browser, '[data-testid="compare-dialog"]')),
      );
    }
    console.log(
      `side by side, 20,000-line rewrite: click to the painted rows ${opened.map((v) => v.total.toFixed(0)).join(", ")} ms (goal < 300), ` +
        `of which up to the last piece of the answer ${opened.map((v) => v.replies.toFixed(0)).join(", ")} ms; ` +
        `compare_file_to_parent alone through the bridge ${backend.map((v) => v.toFixed(0)).join(", ")} ms`,
    );
    await browser.deleteSession();
  })();
} finally {
  await driver.stop();
  remove();
}
