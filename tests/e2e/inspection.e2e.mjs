// The file explorer and the inspection dialogs in the real program: nested
// folders with folded statuses, a file's history (and a second file chosen
// while the first still loads), blame with its groups and a search for an
// author, a code search over a 300-commit history opened as a comparison,
// a cancelled search, selected lines restored from an older version, and a
// lost commit recovered from the reflog onto its recovery branch.
import assert from "node:assert/strict";
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickFound,
  clickText,
  clickWhenReady,
  contextClickWhenReady,
  fileText,
  fillField,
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

await runE2E("inspection", async ({ sandbox, env, session, writeProgram }) => {
  // A git that lists commits slowly while the flag file exists, so that a
  // running search stays on screen long enough to be cancelled by hand.
  const slowFlag = join(sandbox, "slow-rev-list");
  writeProgram(
    "git",
    `#!/bin/sh\ncase " $* " in *" rev-list "*) [ -e '${slowFlag}' ] && sleep 8;; esac\nexec /usr/bin/git "$@"\n`,
  );
  const COMMITS = 300;
  const NEEDLE_AT = 137;

  // Two authors take turns; util.ts grows by one line a commit for its first
  // 12 commits, "uniqueNeedle" comes in with commit 137, and restore.txt
  // changes in its last commit.
  function makeRepository(name) {
    const authors = [
      ["Ada Lovelace", "ada@example.test"],
      ["Grace Hopper", "grace@example.test"],
    ];
    const util = [];
    const path = importRepository(
      env,
      join(sandbox, name),
      authors[0],
      (commit) => {
        for (let n = 1; n <= COMMITS; n++) {
          const message =
            n === NEEDLE_AT ? "introduce the needle" : `commit ${n}`;
          const files = [["log.txt", `entry ${n}\n`]];
          if (n <= 12) {
            util.push(`export const value${n} = ${n};`);
            files.push(["src/app/lib/util.ts", util.join("\n") + "\n"]);
          }
          if (n === NEEDLE_AT)
            files.push([
              "src/app/lib/needle.ts",
              "export function uniqueNeedle() {\n  return 42;\n}\n",
            ]);
          if (n === 200)
            files.push([
              "src/app/lib/needle.ts",
              "export function uniqueNeedle() {\n  return 43;\n}\n",
            ]);
          if (n === 1)
            files.push(
              ["src/app/main.ts", "console.log('main');\n"],
              ["docs/guide/intro.md", "# Intro\n"],
              ["docs/old.md", "old\n"],
              ["Dockerfile", "FROM scratch\n"],
              ["README.md", "# Inspect\n"],
              ["restore.txt", "one\ntwo\nthree\nfour\n"],
            );
          if (n === COMMITS - 1)
            files.push(["restore.txt", "ONE\ntwo\nthree\nFOUR\n"]);
          commit("refs/heads/main", message, files, [], authors[n % 2]);
        }
      },
      { step: 600 },
    );
    git(env, path, "checkout", "-q", "-f", "main");
    // A commit made on a branch that is then deleted: only the reflog has it.
    git(env, path, "checkout", "-q", "-b", "doomed");
    writeFileSync(join(path, "lost.txt"), "lost work\n");
    git(env, path, "add", "lost.txt");
    git(env, path, "commit", "-q", "-m", "lost work");
    const lost = git(env, path, "rev-parse", "HEAD").trim();
    git(env, path, "checkout", "-q", "main");
    git(env, path, "branch", "-q", "-D", "doomed");
    // Working-tree states below nested folders.
    writeFileSync(join(path, "src/app/main.ts"), "console.log('changed');\n");
    writeFileSync(join(path, "src/scratch.txt"), "untracked\n");
    rmSync(join(path, "docs/old.md"));
    return { path, lost };
  }

  const { path: repository, lost } = makeRepository("inspect repo");

  const click = clickWhenReady;

  const exists = (browser, selector) =>
    browser.execute((selector) => !!document.querySelector(selector), selector);

  // The explorer's rows sit on a virtualised list: only the rows near its
  // viewport exist. This walks the list from the top, half a screen at a
  // time, and gathers the rows in order, stopping early at the row of `until`
  // (then left in view). The list's scroll position is kept otherwise.
  const walkExplorer = (browser, until = null) =>
    browser.executeAsync((until, done) => {
      const list = document.querySelector('[data-testid="file-list"]');
      if (!list) return done({ rows: [], found: false });
      const frames = (then) =>
        requestAnimationFrame(() => requestAnimationFrame(then));
      const kept = list.scrollTop;
      const seen = new Map();
      const step = () => {
        for (const row of list.querySelectorAll('[data-testid="explorer-row"]')) {
          seen.set(Number(row.parentElement.dataset.index), {
            path: row.dataset.path,
            kind: row.dataset.kind,
            status: row.dataset.status,
          });
          if (row.dataset.path === until) {
            // Centred inside the list alone: scrollIntoView would scroll the
            // sidebar around it too.
            const box = row.parentElement;
            list.scrollTop =
              box.offsetTop - (list.clientHeight - box.offsetHeight) / 2;
            return frames(() => done({ rows: [], found: true }));
          }
        }
        const bottom = list.scrollTop + list.clientHeight;
        if (bottom >= list.scrollHeight - 1) {
          list.scrollTop = kept;
          return frames(() =>
            done({
              rows: [...seen.entries()]
                .sort((a, b) => a[0] - b[0])
                .map((entry) => entry[1]),
              found: false,
            }),
          );
        }
        list.scrollTop += Math.max(1, Math.floor(list.clientHeight / 2));
        frames(step);
      };
      list.scrollTop = 0;
      frames(step);
    }, until);

  const explorerRows = async (browser) => (await walkExplorer(browser)).rows;

  // Scrolls the explorer until the row of `path` is on screen.
  const showRow = async (browser, path) =>
    (await walkExplorer(browser, path)).found;

  // Opens a row's context menu and clicks one of its entries.
  const menuAction = async (browser, path, action) => {
    assert.ok(await showRow(browser, path), `${path} in the explorer`);
    await contextClickWhenReady(
      browser,
      `[data-testid="explorer-row"][data-path="${path}"]`,
    );
    await waitFor("the explorer menu", () =>
      exists(browser, '[data-testid="explorer-menu"]'),
    );
    if (action === null) return;
    await click(browser, `[data-testid="explorer-menu-${action}"]`);
  };

  const typeInto = fillField;

  let browser;
  browser = await session([repository]);
  await waitForMainWindow(browser);
  await waitFor("the explorer", () =>
    exists(browser, '[data-testid="explorer-row"]'),
  );

  // The explorer: top level closed, then every folder open with the most
  // severe status folded into each.
  // Folders first; the files' order is the locale's.
  const top = (await explorerRows(browser)).map((row) => row.path);
  assert.deepEqual(top.slice(0, 2), ["docs", "src"]);
  assert.deepEqual(top.slice(2).sort(), [
    "Dockerfile",
    "README.md",
    "log.txt",
    "restore.txt",
  ]);
  await click(browser, '[data-testid="explorer-expand-all"]');
  await waitFor("the open folders", async () =>
    (await explorerRows(browser)).some(
      (row) => row.path === "src/app/lib/util.ts",
    ),
  );
  const open = Object.fromEntries(
    (await explorerRows(browser)).map((row) => [row.path, row.status]),
  );
  assert.equal(open["src"], "modified", "modified beats untracked");
  assert.equal(open["src/app"], "modified");
  assert.equal(open["src/app/lib"], "", "a clean folder has no status");
  assert.equal(open["src/scratch.txt"], "untracked");
  assert.equal(open["docs"], "deleted");
  assert.equal(open["docs/guide"], "");
  assert.ok(await showRow(browser, "Dockerfile"));
  assert.equal(
    await browser.execute(
      () =>
        document.querySelector(
          '[data-testid="explorer-row"][data-path="Dockerfile"] svg title',
        )?.textContent,
    ),
    "Docker",
  );
  await browser.execute(() => {
    document.querySelector('[data-testid="file-list"]').scrollTop = 0;
    document.documentElement.dataset.theme = "dark";
  });
  await sleep(300);
  screenshotScreen("60-explorer-folded-statuses-dark");
  await menuAction(browser, "docs/old.md", null);
  assert.equal(
    await browser
      .$('[data-testid="explorer-menu-reveal"]')
      .getAttribute("disabled"),
    "true",
    "a deleted file cannot be revealed",
  );
  screenshotScreen("61-explorer-menu-deleted-file");
  await browser.keys(["Escape"]);
  await menuAction(browser, "src", null);
  assert.ok(
    await exists(browser, '[data-testid="explorer-menu-stop-tracking"]'),
  );
  assert.ok(
    await exists(browser, '[data-testid="explorer-menu-ignore-folder"]'),
  );
  await browser.keys(["Escape"]);
  await browser.execute(() => {
    document.documentElement.dataset.theme = "light";
  });
  await sleep(300);
  screenshotScreen("62-explorer-light");

  // The file history of one file, from the explorer's menu.
  await menuAction(browser, "src/app/lib/util.ts", "history");
  await waitFor(
    "the file history",
    async () =>
      (await browser.$$('[data-testid="file-history-entry"]')).length === 12,
  );
  const newest = await browser.execute(() => {
    const row = document.querySelector('[data-testid="file-history-entry"]');
    return {
      current: !!row.querySelector('[data-testid="file-history-current"]'),
      diff: row.querySelector('[data-testid="file-history-diff"]').disabled,
      restore: row.querySelector('[data-testid="file-history-restore"]')
        .disabled,
    };
  });
  assert.deepEqual(newest, { current: true, diff: true, restore: true });
  assert.equal(
    await textOf(browser, '[data-testid="file-history-name"]'),
    "util.ts",
  );
  screenshotScreen("63-file-history");
  await browser.keys(["Escape"]);
  await waitFor(
    "the file history to close",
    async () => !(await exists(browser, '[data-testid="file-history-dialog"]')),
  );

  // Blame: the groups of the two authors, then only Grace's lines.
  await menuAction(browser, "src/app/lib/util.ts", "blame");
  await waitFor("the blame lines", async () =>
    /^12 lines$/.test(
      (await textOf(browser, '[data-testid="blame-count"]')) ?? "",
    ),
  );
  const groups = () =>
    browser.execute(
      () =>
        new Set(
          [...document.querySelectorAll('[data-testid="blame-line"]')].map(
            (line) => line.dataset.group,
          ),
        ).size,
    );
  assert.equal(await groups(), 12, "each line came with its own commit");
  // The explorer's list under the dialog draws its scrollbar as page content
  // (it takes room beside the rows), so the dialog covers it rather than the
  // toolkit painting an overlay bar through the dialog.
  const explorerList = () =>
    browser.execute(() => {
      const list = document.querySelector('[data-testid="file-list"]');
      return {
        barWidth: list.offsetWidth - list.clientWidth,
        top: list.scrollTop,
        overflows: list.scrollHeight > list.clientHeight,
      };
    });
  const underBlame = await explorerList();
  assert.ok(underBlame.overflows, "the explorer list scrolls");
  assert.ok(underBlame.barWidth > 0, "the list's scrollbar is drawn by the page");
  screenshotScreen("64-blame");
  await typeInto(browser, '[data-testid="blame-search"]', "grace@example.test");
  await waitFor("Grace's lines", async () =>
    /^6 of 12 lines$/.test(
      (await textOf(browser, '[data-testid="blame-count"]')) ?? "",
    ),
  );
  const kept = await browser.execute(() =>
    [...document.querySelectorAll('[data-testid="blame-line"]')].map(
      (line) => line.title || line.textContent,
    ),
  );
  assert.equal(kept.length, 6);
  assert.equal(
    await browser.execute(
      () =>
        document.querySelectorAll('[data-testid="blame-lines"] .text-ink mark')
          .length,
    ),
    0,
    "nothing marked in the code",
  );
  screenshotScreen("65-blame-author-search");
  await browser.keys(["Escape"]);
  await waitFor(
    "the blame to close",
    async () => !(await exists(browser, '[data-testid="blame-dialog"]')),
  );
  assert.deepEqual(await explorerList(), underBlame);
  // What the closed blame left behind is collected in the page's process
  // (the interface asks for it itself a moment after the close).
  assert.equal(
    await browser.executeAsync((done) => {
      window.__QUARN__.invoke("plugin:ipc|release_memory").then(done, () => done("failed"));
    }),
    true,
    "the web process gives memory back",
  );
  // The light release that follows each open: the allocator's free memory only.
  assert.equal(
    await browser.executeAsync((done) => {
      window.__QUARN__
        .invoke("plugin:ipc|release_memory", { light: true })
        .then(done, () => done("failed"));
    }),
    true,
    "the web process gives its allocator's free memory back",
  );

  // Global search, files mode: a second file chosen right after the first
  // shows only its own entries; the first one's answer, however late, never
  // replaces them.
  await click(browser, 'button[title="Global search"]');
  await waitFor("the search dialog", () =>
    exists(browser, '[data-testid="global-search-dialog"]'),
  );
  await click(browser, '[data-testid="search-tab-files"]');
  await typeInto(browser, '[data-testid="search-file-query"]', "t");
  await waitFor("file results", () =>
    exists(browser, '[data-testid="search-file"][data-path="log.txt"]'),
  );
  // Each change of the entries is recorded as whose they are: restore.txt's
  // two commits are 1 and 299.
  await browser.execute(() => {
    const shown = (window.__shownHistories = []);
    const watch = new MutationObserver(() => {
      const numbers = [
        ...document.querySelectorAll('[data-testid="search-history-entry"]'),
      ].map((row) => /\bcommit (\d+)\b/.exec(row.textContent)?.[1]);
      if (numbers.length === 0) return;
      const whose = numbers.every((number) => number === "1" || number === "299")
        ? "second"
        : "first";
      if (shown.at(-1) !== whose) shown.push(whose);
    });
    const history = document.querySelector('[data-testid="search-history"]');
    watch.observe(history, { childList: true, subtree: true });
  });
  // The long history first, then at once the short one: both are on
  // screen before the first press, and the second follows without a wait.
  const longFile = await whenPressable(
    browser,
    '[data-testid="search-file"][data-path="log.txt"]',
  );
  const shortFile = await whenPressable(
    browser,
    '[data-testid="search-file"][data-path="restore.txt"]',
  );
  await longFile.click();
  await shortFile.click();
  await waitFor("restore.txt's entries", () =>
    browser.execute(() => window.__shownHistories.at(-1) === "second"),
  );
  await sleep(1500);
  const shown = await browser.execute(() => window.__shownHistories);
  assert.equal(
    shown.indexOf("first", shown.indexOf("second")),
    -1,
    `no entry of log.txt's history after restore.txt's (${shown})`,
  );
  const sawFirst = {
    rows: await browser.execute(() =>
      [...document.querySelectorAll('[data-testid="search-history-entry"]')].map(
        (row) => row.textContent.replace(/\s+/g, " "),
      ),
    ),
  };
  assert.equal(
    sawFirst.rows.length,
    2,
    `restore.txt's two commits: ${sawFirst.rows}`,
  );
  await sleep(1500);
  assert.equal(
    (await browser.$$('[data-testid="search-history-entry"]')).length,
    2,
    "the first file's late answer never replaces the second's",
  );
  screenshotScreen("66-search-files-history");

  // Selected lines restored from an older version (the comparison's
  // "Restore lines…"): only the first change comes back.
  await clickFound(browser, "the older entry's button", () =>
    [...document.querySelectorAll('[data-testid="search-history-entry"]')]
      .at(-1)
      ?.querySelector("button"),
  );
  await waitFor("the working-tree comparison", () =>
    exists(browser, '[data-testid="restore-lines"]'),
  );
  await click(browser, '[data-testid="restore-lines"]');
  await waitFor("the restore dialog", () =>
    exists(
      browser,
      '[data-testid="line-patch-dialog"] [data-testid="line-check"]',
    ),
  );
  for (const text of ["ONE", "one"])
    await clickFound(
      browser,
      `the line ${text}`,
      (text) =>
        [...document.querySelectorAll('[data-testid="patch-line"]')]
          .find((line) => line.lastElementChild.textContent.trim() === text)
          ?.querySelector('[data-testid="line-check"]'),
      text,
    );
  screenshotScreen("67-restore-lines");
  await clickText(
    browser,
    '[data-testid="line-patch-dialog"] button',
    "Restore selected",
  );
  await waitFor("the lines restored", () =>
    fileText(join(repository, "restore.txt")).startsWith("one\n"),
  );
  assert.equal(
    readFileSync(join(repository, "restore.txt"), "utf8"),
    "one\ntwo\nthree\nFOUR\n",
  );
  const diff = git(env, repository, "diff", "--", "restore.txt");
  assert.match(diff, /^-ONE$/m);
  assert.match(diff, /^\+one$/m);
  assert.doesNotMatch(
    diff,
    /^[-+](FOUR|four)$/m,
    "the second change stays as it was",
  );
  // Back out: the restore dialog, then the comparison.
  // (Closing waits, disabled, while the restore still reloads.)
  await click(browser, '[data-testid="patch-close"]');
  await waitFor(
    "the restore dialog to close",
    async () => !(await exists(browser, '[data-testid="line-patch-dialog"]')),
  );
  await waitFor("the comparison again", () =>
    exists(browser, '[data-testid="compare-close"]'),
  );
  await click(browser, '[data-testid="compare-close"]');
  await waitFor(
    "the comparison to close",
    async () => !(await exists(browser, '[data-testid="compare-dialog"]')),
  );

  // Code mode: the introducing commit in the 300-commit history, opened as
  // a comparison with the text marked.
  await click(browser, '[data-testid="search-tab-code"]');
  await typeInto(browser, '[data-testid="search-code-query"]', "uniqueNeedle");
  await click(browser, '[data-testid="search-submit"]');
  await waitFor("the search results", async () => {
    const text =
      (await textOf(browser, '[data-testid="search-results"]')) ?? "";
    if (process.env.DEBUG_E2E) console.log(JSON.stringify(text).slice(0, 300));
    return /1 introduction found for "uniqueNeedle"/.test(text);
  });
  assert.match(
    await textOf(browser, '[data-testid="search-hit"]'),
    /introduce the needle/,
  );
  assert.equal(
    await exists(browser, '[data-testid="search-hit-count"]'),
    false,
    "one match shows no pill",
  );
  screenshotScreen("68-code-search");
  await click(browser, '[data-testid="search-hit-diff"]');
  await waitFor("the hit's comparison", () =>
    exists(browser, '[data-testid="compare-dialog"] .cell.match'),
  );
  assert.match(
    await textOf(browser, '[data-testid="compare-dialog"] .cell.match'),
    /uniqueNeedle/,
  );
  screenshotScreen("69-code-search-hit-compared");
  await browser.keys(["Escape"]);
  await waitFor(
    "the comparison to close",
    async () => !(await exists(browser, '[data-testid="compare-dialog"]')),
  );

  // A running search, cancelled. A text of several lines first lists every
  // commit, which the slow git stretches.
  await typeInto(
    browser,
    '[data-testid="search-code-query"]',
    "entry 5\nentry 6",
  );
  writeFileSync(slowFlag, "");
  await clickWhenReady(browser, '[data-testid="search-submit"]');
  await clickWhenReady(browser, '[data-testid="search-cancel"]');
  rmSync(slowFlag);
  await waitFor("the search cancelled", async () =>
    /cancelled/.test(
      (await textOf(browser, '[data-testid="search-error"]')) ?? "",
    ),
  );
  assert.equal(
    await textOf(browser, '[data-testid="search-error"]'),
    "Search was cancelled.",
  );
  screenshotScreen("70-search-cancelled");
  await click(
    browser,
    '[data-testid="global-search-dialog"] button[title="Close"]',
  );
  await waitFor(
    "the search to close",
    async () =>
      !(await exists(browser, '[data-testid="global-search-dialog"]')),
  );

  // The reflog: a search for "checkout", then the lost commit recovered
  // onto "recovery/{short}", which is checked out.
  await click(browser, 'button[title="History and rebase"]');
  await waitFor("the history menu", () =>
    exists(browser, '[data-testid="history-reflog"]'),
  );
  await click(browser, '[data-testid="history-reflog"]');
  await waitFor("the reflog", () =>
    exists(browser, '[data-testid="reflog-entry"]'),
  );
  // The newest entry, shown first, is HEAD itself: nothing to preview.
  assert.match(
    await textOf(browser, '[data-testid="reflog-entry"]'),
    /^HEAD@\{0\}/,
  );
  assert.equal(
    await browser.$('[data-testid="reflog-preview"]').getAttribute("disabled"),
    "true",
  );
  await typeInto(browser, '[data-testid="reflog-search"]', "checkout");
  await waitFor("only checkouts", () =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid="reflog-entry"]')].every(
        (entry) => /checkout/.test(entry.textContent),
      ),
    ),
  );
  await typeInto(browser, '[data-testid="reflog-search"]', "lost work");
  await waitFor(
    "the lost commit",
    async () => (await browser.$$('[data-testid="reflog-entry"]')).length === 1,
  );
  await click(browser, '[data-testid="reflog-entry"]');
  const short = lost.slice(0, 7);
  await waitFor(
    "its recovery branch name",
    async () =>
      (await browser.$('[data-testid="reflog-branch"]').getValue()) ===
      `recovery/${short}`,
  );
  assert.equal(await textOf(browser, '[data-testid="reflog-hash"]'), lost);
  screenshotScreen("71-reflog-recovery");
  // With changes in the working tree the backend refuses; the reason shows
  // in the dialog, which stays open.
  await click(browser, '[data-testid="reflog-restore"]');
  await waitFor("the refusal in the dialog", async () =>
    /Commit or stash working tree changes/.test(
      (await textOf(browser, '[data-testid="reflog-error"]')) ?? "",
    ),
  );
  screenshotScreen("72-reflog-refused");
  git(env, repository, "stash", "-q", "-u");
  await click(browser, '[data-testid="reflog-restore"]');
  await waitFor("the reflog to close", async () => {
    const error = await textOf(browser, '[data-testid="reflog-error"]');
    assert.ok(!error, `no recovery failure: ${error}`);
    return !(await exists(browser, '[data-testid="reflog-dialog"]'));
  });
  await waitFor(
    "the recovery branch checked out",
    () =>
      git(env, repository, "rev-parse", "--abbrev-ref", "HEAD").trim() ===
      `recovery/${short}`,
  );
  assert.equal(git(env, repository, "rev-parse", "HEAD").trim(), lost);
  await waitFor("lost.txt in the explorer", () => showRow(browser, "lost.txt"));
  screenshotScreen("73-recovered");

  // German, after a restart: the explorer's head and menu, and the reflog.
  await browser.execute(() =>
    localStorage.setItem("pelvark.language.v1", "de"),
  );
  await browser.deleteSession();
  browser = await session([repository]);
  await waitForMainWindow(browser);
  await waitFor("the explorer in German", () =>
    exists(browser, 'button[title="Alle Ordner aufklappen"]'),
  );
  await click(browser, '[data-testid="explorer-expand-all"]');
  await menuAction(browser, "src/app/lib/util.ts", null);
  assert.match(
    await textOf(browser, '[data-testid="explorer-menu"]'),
    /Dateiverlauf.*Im Explorer öffnen/s,
  );
  // The first enabled entry has the focus; the arrow keys move it.
  const focused = () =>
    browser.execute(() => document.activeElement?.dataset.testid);
  assert.equal(await focused(), "explorer-menu-editor");
  await browser.keys(["ArrowDown"]);
  assert.equal(await focused(), "explorer-menu-diff");
  await browser.keys(["ArrowUp"]);
  await browser.keys(["ArrowUp"]);
  assert.equal(await focused(), "explorer-menu-stop-tracking");
  screenshotScreen("74-explorer-menu-german");
  await browser.keys(["Escape"]);
  await click(browser, 'button[title="Verlauf und Rebase"]');
  await waitFor("the history menu", () =>
    exists(browser, '[data-testid="history-reflog"]'),
  );
  await click(browser, '[data-testid="history-reflog"]');
  await waitFor("the German reflog", async () =>
    /Sichere Wiederherstellung/.test(
      (await textOf(browser, '[data-testid="reflog-dialog"]')) ?? "",
    ),
  );
  screenshotScreen("75-reflog-german");
  console.log("inspection e2e passed");
});
