// The history panel in the real program: a merge-heavy history draws its
// graph, older commits load by page, the visible-branch choice survives a
// restart, a commit's file with a non-ASCII name opens side by side, and
// revert and cherry-pick run from the commit menu.
import assert from "node:assert/strict";
import { join } from "node:path";
import {
  clickFound,
  clickWhenReady,
  git,
  importRepository,
  runE2E,
  screenshotScreen,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
  whenPressable,
} from "./support.mjs";

await runE2E("history", async ({ sandbox, env, session }) => {
  const LINEAR = 90;
  const TOPICS = 6;

  // main: LINEAR commits, then TOPICS topic branches of two commits each,
  // merged without fast-forward; "ä.txt" changes in the last linear commit;
  // feature/pick holds one commit main does not have. origin/main tracks main.
  function makeRepository(name) {
    const path = join(sandbox, name);
    let main = 0;
    importRepository(
      env,
      path,
      ["Grace Hopper", "grace@example.com"],
      (commit) => {
        for (let n = 1; n <= LINEAR; n++) {
          const files = [["log.txt", `line ${n}\n`]];
          if (n === 1) files.push(["ä.txt", "alt\nbleibt\n"]);
          if (n === LINEAR) files.push(["ä.txt", "neu\nbleibt\n"]);
          main = commit(
            "refs/heads/main",
            n === LINEAR ? "change umlaut" : `commit ${n}`,
            files,
          );
        }
        for (let topic = 1; topic <= TOPICS; topic++) {
          const ref = `refs/heads/topic-${topic}`;
          commit(
            ref,
            `topic ${topic} start`,
            [[`topic-${topic}.txt`, "a\n"]],
            [`from :${main}`],
          );
          const tip = commit(ref, `topic ${topic} end`, [
            [`topic-${topic}.txt`, "a\nb\n"],
          ]);
          main = commit(
            "refs/heads/main",
            `Merge topic-${topic}`,
            [],
            [`from :${main}`, `merge :${tip}`],
          );
        }
        commit(
          "refs/heads/feature/pick",
          "pick me",
          [["pick.txt", "picked\n"]],
          [`from :${main - 3}`],
        );
      },
      { step: 600 },
    );
    git(env, path, "checkout", "-q", "-f", "main");
    const origin = join(sandbox, `${name}-origin.git`);
    git(env, sandbox, "init", "-q", "--bare", origin);
    git(env, path, "remote", "add", "origin", origin);
    git(env, path, "push", "-q", "origin", "main");
    git(env, path, "branch", "-q", "-u", "origin/main", "main");
    return path;
  }

  const repository = makeRepository("graph repo");

  // The drawn rows from the top of the list.
  const rows = (browser) =>
    browser.executeAsync((done) => {
      const list = document.querySelector('[data-testid="history-list"]');
      if (list.scrollTop > 0) list.scrollTop = 0;
      requestAnimationFrame(() =>
        requestAnimationFrame(() =>
          done(
            [...document.querySelectorAll('[data-testid="commit-row"]')]
              .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
              .map((row) => ({
                summary: row.querySelector('[data-testid="commit-summary"]')
                  .textContent,
                kind: row.dataset.kind,
                dot: Number(
                  row.querySelector('[data-testid="graph-dot"]').dataset.col,
                ),
                hash: row.dataset.hash,
              })),
          ),
        ),
      );
    });

  const listCount = (browser) =>
    browser.execute(() =>
      Number(
        document.querySelector('[data-testid="history-list"]')?.dataset.count ??
          -1,
      ),
    );

  // Clicks the element the selector finds inside the row with this summary.
  const clickInRow = (browser, summary, selector) =>
    clickFound(
      browser,
      `${selector} in the row "${summary}"`,
      (summary, selector) =>
        [...document.querySelectorAll('[data-testid="commit-row"]')]
          .find(
            (row) =>
              row.querySelector('[data-testid="commit-summary"]')
                .textContent === summary,
          )
          ?.querySelector(selector),
      summary,
      selector,
    );

  // Scrolls the virtual list from the top until the row is drawn.
  const reveal = (browser, summary) =>
    browser.executeAsync((summary, done) => {
      const list = document.querySelector('[data-testid="history-list"]');
      const drawn = () =>
        [...document.querySelectorAll('[data-testid="commit-summary"]')].some(
          (cell) => cell.textContent === summary,
        );
      const step = (top) => {
        if (drawn()) return done(true);
        if (top > list.scrollHeight) return done(false);
        list.scrollTop = top;
        requestAnimationFrame(() =>
          requestAnimationFrame(() => step(top + list.clientHeight / 2)),
        );
      };
      step(0);
    }, summary);

  const click = clickWhenReady;

  let browser;
  browser = await session([repository]);
  await waitForMainWindow(browser);
  await waitFor("the history rows", async () => (await listCount(browser)) > 0);

  // The graph: merges in lane 0 with their topics drawn in lane 1.
  const first = await rows(browser);
  assert.equal(first[0].summary, `Merge topic-${TOPICS}`);
  assert.equal(first[0].kind, "merge");
  assert.ok(
    first.some((row) => row.dot === 1),
    "topic commits in a second lane",
  );
  assert.equal(
    await textOf(browser, '[data-testid="branch-chip"]'),
    "main",
    "one chip for main and the origin/main it tracks",
  );
  screenshotScreen("30-history-graph-light");
  await browser.execute(() => {
    document.documentElement.dataset.theme = "dark";
  });
  await sleep(300);
  screenshotScreen("31-history-graph-dark");

  // Older commits: the load-more row offers them, and scrolling to it
  // loads the next page by itself. (feature/pick's commit is not shown.)
  assert.equal(await listCount(browser), 49);
  assert.match(
    await textOf(browser, '[data-testid="load-more-row"]'),
    /Load older commits/,
  );
  await browser.execute(() => {
    const list = document.querySelector('[data-testid="history-list"]');
    list.scrollTop = list.scrollHeight;
  });
  await waitFor(
    "the second page",
    async () => (await listCount(browser)) === 99,
  );
  screenshotScreen("32-history-second-page");

  // Rows scrolled in reuse the elements of rows scrolled out: focus on a
  // row's menu button does not pass to another commit's button, it goes to
  // the list.
  const focused = await browser.execute(() => {
    const list = document.querySelector('[data-testid="history-list"]');
    list.scrollTop = 0;
    const row = list.querySelector('[data-testid="commit-row"]');
    row.querySelector('[data-testid="commit-menu-button"]').focus();
    return row.dataset.hash;
  });
  await sleep(200);
  await browser.execute(() => {
    const list = document.querySelector('[data-testid="history-list"]');
    list.scrollTop = list.scrollHeight / 2;
  });
  await waitFor("the focused row to scroll out", () =>
    browser.execute(
      (hash) => !document.querySelector(`[data-hash="${hash}"]`),
      focused,
    ),
  );
  await sleep(200);
  assert.equal(
    await browser.execute(
      () =>
        document.activeElement?.closest('[data-testid="commit-row"]')?.dataset
          .hash ?? "",
    ),
    "",
    "no other commit's control holds the focus",
  );

  // The visible branches: "Show all" adds feature/pick's commit.
  await click(browser, '[data-testid="history-branches"]');
  await waitFor("the branch dialog", () =>
    browser.$('[data-testid="branch-dialog"]').isExisting(),
  );
  screenshotScreen("33-branch-dialog");
  await click(browser, '[data-testid="show-all"]');
  await waitFor("every branch shown", async () =>
    /^(\d+) of \1 branches selected$/.test(
      await textOf(browser, '[data-testid="branch-summary"]'),
    ),
  );
  await browser.keys(["Escape"]);
  await waitFor(
    "the picked branch's commit",
    async () => (await listCount(browser)) === 100,
  );

  // A restart keeps "all".
  await browser.deleteSession();
  browser = await session([repository]);
  await waitForMainWindow(browser);
  await waitFor(
    "the history rows after the restart",
    async () => (await listCount(browser)) > 0,
  );
  const counts = await textOf(browser, '[data-testid="history-branches"]');
  const [, shown, total] = /(\d+)\/(\d+)/.exec(counts);
  assert.equal(shown, total, `all branches still visible (${counts})`);
  assert.ok(
    (await rows(browser)).some((row) => row.summary === "pick me"),
    "feature/pick's commit stays visible",
  );
  screenshotScreen("34-visibility-after-restart");

  // The non-ASCII file of a commit opens side by side.
  await waitFor("the umlaut commit", () => reveal(browser, "change umlaut"));
  await clickInRow(browser, "change umlaut", '[data-testid="files-toggle"]');
  await clickInRow(
    browser,
    "change umlaut",
    '[data-testid="commit-file"][title$="ä.txt"]',
  );
  await waitFor("the compare dialog", () =>
    browser.$('[data-testid="compare-dialog"]').isExisting(),
  );
  await waitFor("the side-by-side rows", async () =>
    /neu/.test((await textOf(browser, '[data-testid="pane-right"]')) ?? ""),
  );
  assert.match(await textOf(browser, '[data-testid="pane-left"]'), /alt/);
  assert.equal(
    await browser.$('[data-testid="restore-file"]').isExisting(),
    true,
  );
  screenshotScreen("35-compare-non-ascii-file");
  await browser.keys(["Escape"]);
  await waitFor(
    "the compare dialog to close",
    async () =>
      !(await browser.$('[data-testid="compare-dialog"]').isExisting()),
  );

  // Two branches compared through the toolbar's compare button.
  await click(browser, 'button[title="Compare branches or commits"]');
  await waitFor("the compare selector", () =>
    browser.$('[data-testid="compare-selector"]').isExisting(),
  );
  // A user picks the option from the list (WebDriver selects an option
  // by clicking it).
  const choose = async (field, value) => {
    const select = await whenPressable(
      browser,
      `[data-testid="selector-${field}"]`,
    );
    await select.selectByAttribute("value", value);
  };
  assert.equal(
    await browser.execute(
      () => document.querySelector('[data-testid="selector-base"]').value,
    ),
    "refs/heads/main",
  );
  await choose("target", "refs/heads/main");
  await waitFor("the same-branch warning", async () =>
    /Select two different branches or commits to compare\./.test(
      await textOf(browser, '[data-testid="compare-selector"]'),
    ),
  );
  assert.equal(
    await browser.$('[data-testid="selector-open"]').isEnabled(),
    false,
  );
  await choose("target", "refs/heads/feature/pick");
  await waitFor("the comparison allowed", () =>
    browser.$('[data-testid="selector-open"]').isEnabled(),
  );
  screenshotScreen("39-compare-selector");
  await click(browser, '[data-testid="selector-open"]');
  await waitFor("the branch comparison", async () =>
    /pick\.txt/.test(
      (await textOf(browser, '[data-testid="compare-files"]')) ?? "",
    ),
  );
  assert.equal(await textOf(browser, '[data-testid="compare-from"]'), "main");
  assert.equal(
    await textOf(browser, '[data-testid="compare-to"]'),
    "feature/pick",
  );
  assert.equal(
    await browser.$('[data-testid="restore-file"]').isExisting(),
    false,
  );
  screenshotScreen("40-compare-two-branches");
  await browser.keys(["Escape"]);
  await waitFor(
    "the comparison to close",
    async () =>
      !(await browser.$('[data-testid="compare-dialog"]').isExisting()),
  );

  // Revert from the commit menu, after its confirmation.
  assert.ok(
    await clickInRow(
      browser,
      "change umlaut",
      '[data-testid="commit-menu-button"]',
    ),
  );
  await waitFor("the commit menu", () =>
    browser.$('[data-testid="commit-menu"]').isExisting(),
  );
  screenshotScreen("36-commit-menu");
  await click(browser, '[data-testid="menu-revert"]');
  await waitFor("the revert confirmation", () =>
    browser.$('[data-testid="confirm-dialog"]').isExisting(),
  );
  assert.match(
    await textOf(browser, '[data-testid="confirm-dialog"]'),
    /Revert commit [0-9a-f]{7}\?/,
  );
  screenshotScreen("37-revert-confirmation");
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor(
    "the revert commit on top",
    async () => (await rows(browser))[0]?.summary === 'Revert "change umlaut"',
  );
  assert.equal(
    git(env, repository, "show", "HEAD:ä.txt"),
    "alt\nbleibt\n",
    "the revert restored the old text",
  );

  // Cherry-pick feature/pick's commit onto main; no confirmation.
  assert.ok(
    await clickInRow(browser, "pick me", '[data-testid="commit-menu-button"]'),
  );
  await waitFor("the commit menu", () =>
    browser.$('[data-testid="commit-menu"]').isExisting(),
  );
  await click(browser, '[data-testid="menu-cherry-pick"]');
  await waitFor(
    "the picked commit on top",
    async () => (await rows(browser))[0]?.summary === "pick me",
  );
  assert.equal(
    git(env, repository, "log", "-1", "--format=%s", "main"),
    "pick me\n",
  );
  screenshotScreen("38-after-cherry-pick");
}, { keepSandboxOnFailure: true });
