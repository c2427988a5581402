// Driven by bench/markdown.sh. Reports, over RUNS runs each:
// - for each pathological text of the issue editor's preview, the longest
//   gap between ticks of a 10 ms page timer from the click on "Preview"
//   until the preview settled (how long a key or click could wait), and
//   how long the preview took to settle;
// - the time from the press on the 5 MB issue and on the 10,000-comment
//   issue to the frame that draws their description or comment list, and
//   the longest gap meanwhile;
// - for comparison, the 5 MB text and 10,000 comment elements put into the
//   page whole by script and laid out (what the view did before);
// - a 5 MB HTML description read into its text: by the view's scan (in
//   Node, from the bundle bench/markdown.sh makes) and by the page's HTML
//   parser (what the view did before).
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import {
  BIG,
  BIG_NUMBER,
  EDITOR,
  issueRow,
  PATHOLOGICAL,
  pasteInto,
  previewState,
  showIssues,
  startBigContentStandIn,
  THREAD_NUMBER,
} from "../tests/e2e/big_content.mjs";
import {
  makeSandbox,
  startDriver,
  startKeyring,
  waitFor,
  waitForMainWindow,
} from "../tests/e2e/support.mjs";
import { startStallWatch, stopStallWatch } from "./lib/frames.mjs";
import { medianAndMax as stats } from "./lib/timing.mjs";

const runs = Number(process.env.RUNS ?? 3);
const { scanHtmlText } = await import(
  pathToFileURL(join(resolve(process.argv[2]), "htmlText.js")).href
);
// An HTML description the size of BIG (Azure DevOps sends HTML).
const BIG_HTML = BIG.split("\n")
  .map((line) => `<p>${line}</p>`)
  .join("");
const { sandbox, env, remove } = makeSandbox("markdown-bench");
const work = mkdtempSync(join(tmpdir(), "quarn-markdown-bench-"));

// The page's longest stall from now on (startStallWatch), the moment of the
// next press and, with `selector`, the first frame in which an element
// matches it.
async function startWatch(browser, selector = null) {
  await startStallWatch(browser);
  await browser.execute((selector) => {
    window.__pressed = null;
    window.__shown = null;
    window.addEventListener(
      "pointerdown",
      () => (window.__pressed = performance.now()),
      { capture: true, once: true },
    );
    if (selector === null) return;
    const frame = () => {
      if (document.querySelector(selector)) window.__shown = performance.now();
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }, selector);
}
async function stopWatch(browser) {
  const stall = await stopStallWatch(browser);
  return browser.execute(
    (stall) => ({
      stall,
      shown: window.__shown === null ? null : window.__shown - window.__pressed,
      since: performance.now() - window.__pressed,
    }),
    stall,
  );
}

// The account's token goes to the keyring.
const keyring = await startKeyring(env, sandbox);
const service = await startBigContentStandIn(work);
const driver = await startDriver(env);
let browser;
try {
  browser = await driver.session([]);
  await waitForMainWindow(browser);
  await showIssues(browser, service);

  await browser.$('[data-testid="issues-new"]').click();
  const area = browser.$(`${EDITOR} textarea`);
  await area.waitForDisplayed({ timeout: 10000 });
  const tab = (name) => browser.$(EDITOR).$(`button=${name}`);
  for (const [name, text] of PATHOLOGICAL) {
    await pasteInto(browser, env, area, text);
    await waitFor(
      `the ${name} text`,
      async () => (await area.getValue()).length === text.length,
    );
    const stalls = [];
    const settled = [];
    let state;
    for (let run = 0; run < runs; run++) {
      await startWatch(browser);
      await tab("Preview").click();
      state = await waitFor(
        `the ${name} preview`,
        () => previewState(browser),
        120000,
      );
      const watched = await stopWatch(browser);
      stalls.push(watched.stall);
      settled.push(watched.since);
      await tab("Write").click();
      await area.waitForDisplayed({ timeout: 10000 });
    }
    console.log(
      `markdown: preview of ${name} (${text.length} characters, ${state}): longest stall ${stats(stalls)}; settled ${stats(settled)}`,
    );
  }
  await browser.$('[data-testid="issue-create-cancel"]').click();

  for (const [what, number, selector] of [
    ["5 MB description", BIG_NUMBER, '[data-testid="issue-description"]'],
    ["10,000 comments", THREAD_NUMBER, '[data-testid="comment-list"]'],
  ]) {
    const shown = [];
    const stalls = [];
    for (let run = 0; run < runs; run++) {
      await startWatch(browser, selector);
      await issueRow(browser, number).click();
      await waitFor(
        what,
        () => browser.execute(() => window.__shown !== null),
        120000,
      );
      // The next second too: what the view does once it shows.
      await new Promise((done) => setTimeout(done, 1000));
      const watched = await stopWatch(browser);
      shown.push(watched.shown);
      stalls.push(watched.stall);
      await browser.$('[data-testid="issue-panel-close"]').click();
      await waitFor(
        "the panel to close",
        async () =>
          !(await browser.$('[data-testid="issue-panel"]').isExisting()),
      );
    }
    console.log(
      `markdown: ${what}: press to drawn ${stats(shown)}; longest stall until a second later ${stats(stalls)}`,
    );
  }

  // The same texts laid out whole, as the view did before.
  const whole = await browser.execute(
    (text, html) => {
      const place = document.createElement("div");
      place.style.cssText = "position:fixed;inset:0 auto auto 0;width:600px;";
      document.body.append(place);
      const time = (build) => {
        place.replaceChildren();
        const start = performance.now();
        build();
        void place.offsetHeight;
        return performance.now() - start;
      };
      const description = time(() => {
        const p = document.createElement("p");
        p.className = "text-[13px] break-words whitespace-pre-wrap";
        p.textContent = text;
        place.append(p);
      });
      const comments = time(() => {
        const list = document.createElement("ul");
        for (let index = 0; index < 10_000; index++) {
          const item = document.createElement("li");
          item.className = "flex flex-col gap-1 rounded-lg border px-3 py-2";
          const body = document.createElement("p");
          body.className = "text-[13px] break-words whitespace-pre-wrap";
          body.textContent = `Comment ${index + 1}\nMore detail on this step.`;
          item.append(body);
          list.append(item);
        }
        place.append(list);
      });
      place.remove();
      // The HTML description parsed whole into its text.
      const start = performance.now();
      const parsed = new DOMParser().parseFromString(html, "text/html");
      for (const element of parsed.body.querySelectorAll("p"))
        element.append(parsed.createTextNode("\n"));
      void parsed.body.textContent.length;
      const htmlText = performance.now() - start;
      return { description, comments, htmlText };
    },
    BIG,
    BIG_HTML,
  );
  console.log(
    `markdown: laid out whole by script: the 5 MB description ${whole.description.toFixed(0)} ms, 10,000 comment elements ${whole.comments.toFixed(0)} ms`,
  );
  const scans = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    void scanHtmlText(BIG_HTML).length;
    scans.push(performance.now() - start);
  }
  console.log(
    `markdown: a 5 MB HTML description read into its text: scanned (the view, in Node) ${stats(scans)}; parsed whole in the page ${whole.htmlText.toFixed(0)} ms`,
  );
} finally {
  await browser?.deleteSession().catch(() => undefined);
  await driver.stop();
  service.close();
  keyring.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
  remove();
}
