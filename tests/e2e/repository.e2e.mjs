// Opening repositories in the real program: a sub-folder opens its root with
// its changes and history, the history scrolls to the first commit, a later
// start's repository opens, a folder that is no repository gives the
// backend's message, a dragged sidebar keeps its bounds across a restart,
// and closing the window while a repository opens ends the program.
import assert from "node:assert/strict";
import {
  existsSync,
  mkdirSync,
  rmSync,
  unlinkSync,
  writeFileSync,
} from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  git,
  importRepository,
  makeSandbox,
  programPid,
  screenshotScreen,
  shownPath,
  startDriver,
  startLater,
  textOf,
  waitFor,
  waitForMainWindow,
  whenStill,
} from "./support.mjs";

const { sandbox, env, writeProgram, remove } = makeSandbox("repo-e2e");
const COMMITS = 120;

// A repository with COMMITS commits (the oldest "commit 1") and three
// changed files: one modified, one deleted, one new.
function makeHistory(name) {
  const path = importRepository(
    env,
    join(sandbox, name),
    ["Ada Lovelace", "ada@example.com"],
    (commit) => {
      for (let n = 1; n <= COMMITS; n++) {
        const file =
          n % 3 === 0
            ? "src/deep/notes.txt"
            : n % 3 === 1
              ? "README.md"
              : "src/main.c";
        commit("refs/heads/main", `commit ${n}\n`, [[file, `line ${n}\n`]]);
      }
    },
    { step: 3600 },
  );
  git(env, path, "checkout", "-q", "-f", "main");
  writeFileSync(join(path, "README.md"), "changed\n");
  unlinkSync(join(path, "src/main.c"));
  writeFileSync(join(path, "src/deep/new.txt"), "new\n");
  return path;
}

const history = makeHistory("history repo");
const other = makeHistory("other-repo");
const plainFolder = join(sandbox, "plain folder");
mkdirSync(plainFolder);

// A git that stalls while the flag file exists, to catch an opening midway.
const slowFlag = join(sandbox, "slow-git");
writeProgram(
  "git",
  `#!/bin/sh\nif [ -e '${slowFlag}' ]; then sleep 20; fi\nexec /usr/bin/git "$@"\n`,
);

const handOver = (path) => startLater(env, sandbox, path);

// The newest history row's columns: the width of the history column and,
// per cell, its drawn width and whether its text shows whole.
const historyColumns = (browser) =>
  browser.execute(() => {
    const row = document.querySelector(
      '[data-testid="commit-row"][style*="top: 0px"]',
    );
    const cell = (name) => {
      const element = row.querySelector(`[data-testid="commit-${name}"]`);
      return {
        width: Math.round(element.getBoundingClientRect().width),
        whole: element.scrollWidth <= element.clientWidth + 1,
        ellipsis: getComputedStyle(element).textOverflow === "ellipsis",
        text: element.innerText,
      };
    };
    return {
      column: Math.round(row.getBoundingClientRect().width),
      summary: cell("summary"),
      author: cell("author"),
      date: cell("date"),
    };
  });

const driver = await startDriver(env);
let browser;
let failed = false;
try {
  // A sub-folder opens its repository's root.
  browser = await driver.session([join(history, "src/deep")]);
  await waitForMainWindow(browser);
  await waitFor(
    "the repository root",
    async () => (await shownPath(browser)) === history,
  );
  assert.equal(
    await textOf(browser, '[data-testid="status-health"]'),
    "3 changed files",
  );
  assert.equal(await textOf(browser, '[data-testid="summary-branch"]'), "main");
  const newest = await browser.execute(
    () =>
      document.querySelector('[data-testid="commit-row"][style*="top: 0px"]')
        ?.textContent,
  );
  assert.match(newest, /commit 120/);
  // A history column of about 520 px shows every column whole.
  const wide = await historyColumns(browser);
  assert.ok(wide.column >= 480 && wide.column < 560, `column ${wide.column}`);
  for (const name of ["summary", "author", "date"])
    assert.ok(wide[name].width > 0 && wide[name].whole, `${name} shown whole`);
  assert.match(wide.date.text, /^Nov 19, 2023/);
  assert.equal(
    await browser.execute(
      () =>
        document.querySelectorAll(
          '[data-testid="lane-unstaged-list"] [role="option"]',
        ).length,
    ),
    3,
  );
  screenshotScreen("10-repository-opened");

  // Scrolling the history reaches the oldest commit; only visible rows are drawn.
  await waitFor(
    "the oldest commit",
    async () => {
      const state = await browser.execute(() => {
        const list = document.querySelector('[data-testid="history-list"]');
        list.scrollTop = list.scrollHeight;
        list.dispatchEvent(new Event("scroll"));
        const rows = [
          ...list.querySelectorAll('[data-testid="commit-row"]'),
        ].sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top));
        return {
          count: Number(list.dataset.count),
          rows: rows.length,
          last:
            rows.at(-1)?.querySelector('[data-testid="commit-summary"]')
              ?.textContent ?? "",
        };
      });
      if (process.env.DEBUG_E2E) console.log(JSON.stringify(state));
      return state.count === COMMITS && state.last === "commit 1"
        ? state
        : null;
    },
    30000,
  );
  const drawn = await browser.execute(
    () => document.querySelectorAll('[data-testid="commit-row"]').length,
  );
  assert.ok(drawn < 60, `only visible history rows are drawn (${drawn})`);
  // Everything is loaded: no load-more row any more.
  assert.equal(await textOf(browser, '[data-testid="load-more-row"]'), "");
  screenshotScreen("11-history-at-the-oldest-commit");

  // The keyboard scrolls the focused list (a click would select a commit,
  // which scrolls that commit to the middle).
  await browser.execute(() =>
    document.querySelector('[data-testid="history-list"]').focus(),
  );
  await browser.keys(["Home"]);
  await waitFor("the list scrolled to the top", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="history-list"]').scrollTop === 0,
    ),
  );

  // A later start's repository opens.
  assert.equal(await handOver(other), 0);
  await waitFor(
    "the later start's repository",
    async () => (await shownPath(browser)) === other,
  );
  // The path shows before the opening ends: the shot waits for its end.
  await waitFor("the opening to end", () =>
    browser.execute(
      () =>
        !document.querySelector('[data-testid="changes-busy"]') &&
        !!document.querySelector('[data-testid="commit-row"]'),
    ),
  );
  await whenStill(browser);
  screenshotScreen("12-later-start-opened");

  // A folder that is no repository: the backend's message, and the program stays up.
  assert.equal(await handOver(plainFolder), 0);
  const toast = await browser.$('[data-testid="error-toast"]');
  await toast.waitForDisplayed({ timeout: 30000 });
  const message = await textOf(browser, '[data-testid="error-message"]');
  assert.match(message, /^Not a Git repository or unreachable: /);
  assert.equal(await shownPath(browser), other);
  screenshotScreen("13-not-a-repository");
  await clickWhenReady(browser, 'button[aria-label="Dismiss error"]');
  await toast.waitForDisplayed({ reverse: true });

  const handle = await browser.$('[data-testid="sidebar-handle"]');
  await browser
    .action("pointer")
    .move({ origin: handle })
    .down()
    .move({ origin: "pointer", x: 250, y: 0 })
    .move({ origin: "pointer", x: 250, y: 0 })
    .up()
    .perform();
  const width = () =>
    browser.execute(() =>
      Math.round(
        document
          .querySelector('[data-testid="sidebar"]')
          .getBoundingClientRect().width,
      ),
    );
  await waitFor("the sidebar at 420 px", async () => (await width()) === 420);
  assert.equal(
    await browser.execute(() =>
      localStorage.getItem("pelvark.leftSidebarWidth.v1"),
    ),
    "420",
  );
  // The sections menu lists four entries and hides a section. (The driver's
  // right click also sends a left click: aim at the branch list's empty part.)
  const sidebar = await browser.$('[data-testid="sidebar"]');
  await sidebar.click({ button: "right", x: 0, y: -150 });
  const menu = await browser.$('[data-testid="sections-menu"]');
  await menu.waitForDisplayed();
  assert.equal(
    await browser.execute(
      () => document.querySelectorAll('[role="menuitemcheckbox"]').length,
    ),
    4,
  );
  screenshotScreen("14-sections-menu");
  await clickWhenReady(browser, '[data-testid="sections-menu-worktree"]');
  await browser.keys(["Escape"]);
  await menu.waitForDisplayed({ reverse: true });
  assert.equal(
    await browser.$('[data-testid="section-worktree"]').isExisting(),
    false,
  );

  // The sidebar dragged 500 px to the right stops at 420 px and stores it.
  // The terminal dock opens from the status bar; German from the next start.
  await clickWhenReady(browser, '[data-testid="terminal-toggle"]');
  await browser.$('[data-testid="terminal-dock"]').waitForDisplayed();
  screenshotScreen("15-sidebar-at-420-terminal-open");
  await browser.execute(() =>
    localStorage.setItem("pelvark.language.v1", "de"),
  );

  // After a restart the sidebar is still 420 px wide.
  await browser.deleteSession();
  browser = await driver.session([history]);
  await waitForMainWindow(browser);
  await waitFor(
    "the repository after the restart",
    async () => (await shownPath(browser)) === history,
  );
  assert.equal(await width(), 420);
  assert.equal(
    await browser.$('[data-testid="section-worktree"]').isExisting(),
    false,
  );
  assert.equal(await textOf(browser, "#changes-title"), "Änderungen");
  // At its 420 px minimum the history shows the author, shortened with an
  // ellipsis where it lacks room; the subject keeps its room and the date
  // stays whole.
  const narrow = await historyColumns(browser);
  assert.ok(narrow.column <= 420, `column ${narrow.column}`);
  assert.ok(
    narrow.author.width >= 24 &&
      (narrow.author.whole || narrow.author.ellipsis),
    `author ${narrow.author.width} px, cut without an ellipsis`,
  );
  assert.ok(narrow.summary.width >= 150 && narrow.summary.whole);
  assert.ok(narrow.date.whole);
  // In German the commit button keeps its word, the row's kind mark is
  // German, and the date takes the German form, as in every other view.
  assert.equal(
    await textOf(browser, '[data-testid="commit-submit"]'),
    "Commit",
  );
  const newestRow = await browser.execute(() => {
    const row = document.querySelector(
      '[data-testid="commit-row"][style*="top: 0px"]',
    );
    const date = row.querySelector('[data-testid="commit-date"]');
    return {
      kind: row.querySelector('[data-testid="commit-kind"]').innerText.trim(),
      date: date.innerText.trim(),
      system: new Intl.DateTimeFormat("de-DE", {
        dateStyle: "medium",
        timeStyle: "short",
      }).format(new Date(date.getAttribute("datetime"))),
    };
  });
  assert.equal(newestRow.kind, "Commit");
  assert.equal(newestRow.date, newestRow.system);
  assert.match(newestRow.date, /2023/);
  screenshotScreen("16-after-restart-german");
  // The open terminal takes the dark theme's colours too: the shot waits for
  // its text colour to change rather than for a fixed time.
  const terminalInk = () =>
    browser.execute(() => {
      const rows = document.querySelector(
        '[data-testid="terminal-dock"] .xterm-rows',
      );
      return rows ? getComputedStyle(rows).color : null;
    });
  const lightInk = await terminalInk();
  assert.ok(lightInk, "the terminal is open");
  await browser.execute(() => {
    document.documentElement.dataset.theme = "dark";
  });
  await waitFor(
    "the terminal in the dark theme's colours",
    async () => (await terminalInk()) !== lightInk,
  );
  screenshotScreen("17-dark-theme");

  // Closing the window while a repository opens ends the program.
  const pid = programPid(driver.driver);
  assert.ok(pid, "the program runs under the driver");
  writeFileSync(slowFlag, "");
  assert.equal(await handOver(history), 0);
  await browser
    .$('[data-testid="loading-overlay"]')
    .waitForDisplayed({ timeout: 10000 });
  screenshotScreen("18-opening");
  // The program may end before the driver has answered the click; that it
  // ends is what counts.
  await clickWhenReady(browser, 'button[aria-label="Close"]').catch(
    () => undefined,
  );
  await waitFor("the program to end", () => !existsSync(`/proc/${pid}`), 15000);
  rmSync(slowFlag, { force: true });
  console.log("e2e repository: all checks passed");
} catch (error) {
  failed = true;
  console.error(error);
  screenshotScreen("repository-failure");
} finally {
  rmSync(slowFlag, { force: true });
  if (browser) await browser.deleteSession().catch(() => undefined);
  await driver.stop();
  remove();
}
process.exit(failed ? 1 : 0);
