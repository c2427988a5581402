// Driven by bench/inspection.sh: the explorer of the 100,000-file
// repository in the real program. Times "Expand all" from the click to the
// frame drawn after it, the frames while the expanded tree scrolls from end
// to end (four screens a frame), and, in the global search's files mode,
// how long the path order takes and then each keystroke from the input to
// the frame drawn after it.
import { makeSandbox, startDriver, waitFor } from "../tests/e2e/support.mjs";
import { scrollFrames } from "./lib/scroll.mjs";

const filesRepo = process.env.BENCH_FILES_REPO;
const { env, remove } = makeSandbox("inspection-bench");
const driver = await startDriver(env);

const percentile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

try {
  const browser = await driver.session([filesRepo]);
  await browser.setTimeout({ script: 110000 });
  await waitFor(
    "the explorer",
    () =>
      browser.execute(
        () => document.querySelector('[data-testid="explorer-row"]') !== null,
      ),
    180000,
  );
  const expand = [];
  for (let run = 0; run < 3; run++) {
    expand.push(
      await browser.executeAsync((done) => {
        document
          .querySelector('[data-testid="explorer-collapse-all"]')
          ?.click();
        requestAnimationFrame(() =>
          requestAnimationFrame(() => {
            const start = performance.now();
            document
              .querySelector('[data-testid="explorer-expand-all"]')
              .click();
            requestAnimationFrame(() =>
              setTimeout(() => done(performance.now() - start), 0),
            );
          }),
        );
      }),
    );
  }
  console.log(
    `explorer "Expand all" to the next frame: ${expand.map((v) => v.toFixed(0)).join(", ")} ms (goal: one frame)`,
  );
  // Four screens a frame, but at most 400 frames: WebDriver gives a script
  // two minutes.
  const scroll = await scrollFrames(
    browser,
    '[data-testid="file-list"]',
    4,
    400,
  );
  const frames = scroll.frames.slice(1);
  console.log(
    `explorer: ${scroll.rows} rows scrolled in ${frames.length} frames: ` +
      `95th percentile ${percentile(frames, 0.95).toFixed(1)} ms (goal < 16), ` +
      `longest ${Math.max(...frames).toFixed(1)} ms, at most ${scroll.maxRows} rows in the document; ` +
      `script per scroll event: median ${percentile(scroll.work, 0.5).toFixed(1)} ms, ` +
      `95th percentile ${percentile(scroll.work, 0.95).toFixed(1)} ms`,
  );

  // Files mode: the path order made in the background once the dialog
  // is open, then each keystroke from the input event to the next frame.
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
  const keys = await browser.executeAsync((done) => {
    const typed = "f0012 txt";
    const times = [];
    const work = [];
    const next = (index) => {
      const field = document.querySelector('[data-testid="search-file-query"]');
      if (index > typed.length) return done({ times, work });
      const start = performance.now();
      field.value = typed.slice(0, index);
      field.dispatchEvent(new Event("input", { bubbles: true }));
      // The page's update: the handlers and the microtasks they queue.
      queueMicrotask(() =>
        queueMicrotask(() =>
          queueMicrotask(() => work.push(performance.now() - start)),
        ),
      );
      requestAnimationFrame(() =>
        setTimeout(() => {
          times.push(performance.now() - start);
          next(index + 1);
        }, 0),
      );
    };
    requestAnimationFrame(() => requestAnimationFrame(() => next(1)));
  });
  console.log(
    `files mode, keystroke to frame: median ${percentile(keys.times, 0.5).toFixed(1)} ms, ` +
      `longest ${Math.max(...keys.times).toFixed(1)} ms (goal: 16 ms); ` +
      `script per keystroke: median ${percentile(keys.work, 0.5).toFixed(1)} ms, ` +
      `longest ${Math.max(...keys.work).toFixed(1)} ms`,
  );
  await browser.deleteSession();
} finally {
  await driver.stop();
  remove();
}
