// The command palette and the help center in the real program: Ctrl+K finds
// and runs the refresh, hands a file to a stand-in xdg-open, checks out
// a branch and leaves the current one alone; Ctrl+/ opens help, whose search
// finds the reflog sections and whose copy button fills the X clipboard;
// Escape closes only the palette over help; German shows the same topic.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  fillField,
  git,
  initRepository,
  runE2E,
  screenshotScreen,
  sleep,
  textOf,
  typeText,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("palette", async ({ sandbox, env, writeProgram, session }) => {
  const opened = join(sandbox, "opened-file");
  // A stand-in desktop opener: records the path it was asked to open.
  writeProgram(
    "xdg-open",
    `#!/bin/sh\nprintf '%s' "$1" > "${opened}.tmp"\nmv "${opened}.tmp" "${opened}"\n`,
  );

  function makeRepository(name) {
    const path = join(sandbox, name);
    mkdirSync(join(path, "docs"), { recursive: true });
    initRepository(env, path, ["Grace Hopper", "grace@example.com"]);
    writeFileSync(join(path, "README.md"), "# Palette\n");
    writeFileSync(join(path, "docs", "guide.md"), "Guide\n");
    git(env, path, "add", ".");
    git(env, path, "commit", "-q", "-m", "first commit");
    git(env, path, "branch", "feature/search");
    writeFileSync(join(path, "notes.txt"), "two\n");
    git(env, path, "add", ".");
    git(env, path, "commit", "-q", "-m", "second commit");
    return path;
  }

  const repository = makeRepository("palette repo");

  const exists = (browser, selector) =>
    browser.execute(
      (selector) => Boolean(document.querySelector(selector)),
      selector,
    );

  const PALETTE = '[data-testid="command-palette"]';
  const HELP = '[data-testid="help-overlay"]';

  async function openPalette(browser) {
    await browser.keys(["Control", "k"]);
    await waitFor("the palette", () => exists(browser, PALETTE));
    await waitFor("the search field focused", () =>
      browser.execute(
        () => document.activeElement?.dataset.testid === "command-palette-input",
      ),
    );
  }

  // Types the query key by key into the focused search field.
  async function typeQuery(browser, text) {
    const field = '[data-testid="command-palette-input"]';
    await typeText(browser, text);
    await waitFor(`the query ${text}`, () =>
      browser.execute(
        (field, text) => document.querySelector(field).value === text,
        field,
        text,
      ),
    );
  }

  const shownIds = (browser) =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid="command-palette-item"]')].map(
        (item) => item.dataset.id,
      ),
    );

  const topRow = (browser) =>
    browser.execute(() => {
      const rows = [...document.querySelectorAll('[data-testid="commit-row"]')];
      rows.sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top));
      return rows[0]?.querySelector('[data-testid="commit-summary"]')
        ?.textContent;
    });

  const clickTestId = (browser, testId) =>
    clickWhenReady(browser, `[data-testid="${testId}"]`);

  let browser;
  browser = await session([repository]);
  await waitForMainWindow(browser);
  await waitFor(
    "the history",
    async () => (await topRow(browser)) === "second commit",
  );

  // Ctrl+K, "refresh", Enter: the commit made outside shows up.
  git(env, repository, "commit", "-q", "--allow-empty", "-m", "made outside");
  await openPalette(browser);
  screenshotScreen("palette-01-open");
  assert.equal((await shownIds(browser)).length, 14 + 2 + 3 + 2);
  await typeQuery(browser, "refresh");
  assert.deepEqual(await shownIds(browser), ["refresh"]);
  await browser.keys(["Enter"]);
  await waitFor(
    "the palette to close",
    async () => !(await exists(browser, PALETTE)),
  );
  await waitFor(
    "the reloaded history",
    async () => (await topRow(browser)) === "made outside",
  );

  // A file item hands the file to the desktop's opener, which the backend
  // gives the folder that holds it.
  await openPalette(browser);
  await typeQuery(browser, "guide datei");
  assert.deepEqual(await shownIds(browser), ["file:docs/guide.md"]);
  screenshotScreen("palette-02-file");
  await browser.keys(["Enter"]);
  await waitFor("the opener to be called", () => existsSync(opened));
  assert.equal(readFileSync(opened, "utf8"), join(repository, "docs"));
  assert.equal(await exists(browser, PALETTE), false);

  // Enter on the current branch does nothing; the palette stays open.
  await openPalette(browser);
  await typeQuery(browser, "main local");
  assert.deepEqual(await shownIds(browser), ["branch:local:main"]);
  assert.equal(
    await textOf(
      browser,
      '[data-testid="command-palette-item"] span.rounded-full',
    ),
    "CURRENT",
  );
  screenshotScreen("palette-03-current-branch");
  await browser.keys(["Enter"]);
  await sleep(500);
  assert.equal(await exists(browser, PALETTE), true, "the palette stays open");
  assert.equal(git(env, repository, "branch", "--show-current"), "main\n");

  // Another branch is checked out.
  await browser.keys(["Escape"]);
  await waitFor(
    "the palette to close on Escape",
    async () => !(await exists(browser, PALETTE)),
  );
  await openPalette(browser);
  await typeQuery(browser, "search branch");
  assert.deepEqual(await shownIds(browser), ["branch:local:feature/search"]);
  await browser.keys(["Enter"]);
  await waitFor(
    "the checkout",
    () =>
      git(env, repository, "branch", "--show-current") === "feature/search\n",
  );

  // Nothing found.
  await openPalette(browser);
  await typeQuery(browser, "no such thing");
  assert.equal(
    await textOf(browser, '[data-testid="command-palette-empty"] p'),
    "No results",
  );
  screenshotScreen("palette-04-empty");
  await browser.keys(["Escape"]);
  await waitFor(
    "the palette to close",
    async () => !(await exists(browser, PALETTE)),
  );

  // Ctrl+/ opens help; "reflog" finds its sections, each group from 01.
  await browser.keys(["Control", "/"]);
  await waitFor("the help overlay", () => exists(browser, HELP));
  await waitFor("the help search focused", () =>
    browser.execute(
      () => document.activeElement?.dataset.testid === "help-search",
    ),
  );
  assert.equal(
    await textOf(browser, '[data-testid="help-title"]'),
    "Quarn Help",
  );
  screenshotScreen("help-01-start");
  await typeText(browser, "reflog");
  await waitFor("the search results", async () =>
    (await textOf(browser, '[data-testid="help-result-count"]'))?.includes(
      "reflog",
    ),
  );
  const found = await browser.execute(() =>
    [...document.querySelectorAll('[data-testid="help-group"]')].map(
      (group) => ({
        topic: group.dataset.topic,
        sections: [
          ...group.querySelectorAll('[data-testid="help-section"]'),
        ].map((section) => [
          section.querySelector('[data-testid="help-section-number"]')
            .textContent,
          section.id,
        ]),
      }),
    ),
  );
  assert.deepEqual(found, [
    { topic: "start", sections: [["01", "start-safety"]] },
    { topic: "troubleshooting", sections: [["01", "trouble-reflog"]] },
  ]);
  screenshotScreen("help-02-search-reflog");

  // The copy button puts the command on the X clipboard and reads "Copied".
  const copyButton = await browser.$('[aria-label="Copy command: git reflog"]');
  await clickWhenReady(browser, copyButton);
  await waitFor(
    "the copied state",
    async () => (await copyButton.getText()) === "Copied",
  );
  const clipboard = execFileSync("xclip", ["-o", "-selection", "clipboard"], {
    env,
    encoding: "utf8",
  });
  assert.equal(clipboard, "git reflog");
  screenshotScreen("help-03-copied");
  await waitFor(
    "the copy button to return",
    async () => (await copyButton.getText()) === "Copy",
    5000,
  );

  // Escape with the palette over help closes only the palette.
  await openPalette(browser);
  screenshotScreen("help-04-palette-over-help");
  await browser.keys(["Escape"]);
  await waitFor(
    "the palette to close",
    async () => !(await exists(browser, PALETTE)),
  );
  assert.equal(await exists(browser, HELP), true, "help stays open");

  // Nothing found in help.
  await fillField(browser, '[data-testid="help-search"]', "zzzz");
  await waitFor("the empty state", () =>
    exists(browser, '[data-testid="help-empty"]'),
  );
  screenshotScreen("help-05-empty");

  // A topic picked, then German and dark chosen in settings opened from the
  // palette: help shows the German handbook on the same topic.
  await clickWhenReady(browser, '[data-testid="help-topic"][data-id="lfs"]');
  await waitFor("the LFS topic", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="help-group"]')?.dataset.topic ===
        "lfs",
    ),
  );
  await openPalette(browser);
  await typeQuery(browser, "settings");
  await browser.keys(["Enter"]);
  await waitFor("the settings", () =>
    exists(browser, '[data-testid="settings-view"]'),
  );
  // The settings open over help, within reach.
  const chosen = (testId) =>
    browser.execute(
      (testId) => document.querySelector(`[data-testid="${testId}"]`)?.checked,
      testId,
    );
  await clickTestId(browser, "settings-page-general");
  for (const testId of ["settings-language-de", "settings-theme-dark"]) {
    await clickTestId(browser, testId);
    await waitFor(`the ${testId} choice`, () => chosen(testId));
  }
  await clickTestId(browser, "settings-save");
  await waitFor(
    "the settings to close",
    async () => !(await exists(browser, '[data-testid="settings-view"]')),
  );
  await waitFor(
    "help in German",
    async () =>
      (await textOf(browser, '[data-testid="help-title"]')) === "Quarn Hilfe",
  );
  assert.equal(await browser.$(HELP).getAttribute("data-topic"), "lfs");
  assert.equal(
    await textOf(browser, '[data-testid="help-topic"][aria-current="true"]'),
    "Git LFS",
  );
  assert.equal(
    await textOf(browser, '[data-testid="help-section-title"]'),
    "Was Git LFS macht",
  );
  screenshotScreen("help-06-german-dark");
  await clickWhenReady(
    browser,
    '[data-testid="help-topic"][data-id="troubleshooting"]',
  );
  screenshotScreen("help-07-german-warning-notes");

  // Escape closes help; the palette in German and dark.
  await browser.keys(["Escape"]);
  await waitFor("help to close", async () => !(await exists(browser, HELP)));
  await openPalette(browser);
  screenshotScreen("palette-05-german-dark");
  await browser.keys(["Escape"]);
}, { keepSandboxOnFailure: true });
