// The dashboard and the tab strip at their edges, in the real program: the
// background fetch of a repository whose remote cannot be reached shows
// nothing; the tab menu on the first and the last tab, closed by another
// panel's context menu; a press that moves less than 5 px is a click, a
// longer drag reorders and swallows only its own click; a narrow strip keeps
// the active tab in view; "Close tabs to the right" on the active tab keeps
// it; under the reflog dialog the view shortcut and the quick check wait, and
// Escape closes the palette above it first; a repository whose folder was
// deleted fails to open without losing its entry; favourites and the recent
// list; the workspace dialog's checks in English and German.
import assert from "node:assert/strict";
import { rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  activeView,
  clickText,
  clickWhenReady,
  contextClickWhenReady,
  exists,
  fillField,
  git,
  initRepository,
  openedAt,
  openInRunningProgram,
  runE2E,
  screenshotScreen,
  shownPath,
  sleep,
  tabPaths,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("dashboard-edges", async ({ sandbox, env, session }) => {
  function repository(name) {
    const path = initRepository(env, join(sandbox, name));
    writeFileSync(join(path, "readme.txt"), `${name}\n`);
    git(env, path, "add", "readme.txt");
    git(env, path, "commit", "-q", "-m", `${name} first`);
    return path;
  }
  // Nothing listens on port 9: every fetch of alpha fails at once.
  const alpha = repository("alpha");
  git(env, alpha, "remote", "add", "origin", "http://127.0.0.1:9/team/alpha.git");
  const beta = repository("beta");
  const gamma = repository("gamma");
  const gone = repository("gone");

  const tabs = tabPaths;
  const tabSelector = (path) => `[data-testid="repo-tab"][data-path="${path}"]`;
  const menuItems = (browser) =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid="tab-menu"] button')].map(
        (item) => [item.textContent.trim(), item.disabled],
      ),
    );
  async function openTabMenu(browser, path) {
    await contextClickWhenReady(browser, tabSelector(path));
    await waitFor("the tab menu", () =>
      exists(browser, '[data-testid="tab-menu"]'),
    );
  }
  const categoryPaths = (browser, category) =>
    browser.execute(
      (category) =>
        [
          ...document.querySelectorAll(
            `[data-testid="dashboard-category-${category}"] [data-testid="dashboard-entry"]`,
          ),
        ].map((card) => card.dataset.path),
      category,
    );
  // Presses the primary button on a tab, once nothing is busy, moves by `dx`
  // and releases.
  async function pressAndMove(browser, path, dx) {
    await waitFor("the tabs enabled", () =>
      browser.execute(
        () => !document.querySelector('[data-testid="repo-tab"] button:disabled'),
      ),
    );
    const box = await browser.execute((selector) => {
      const rect = document
        .querySelector(`${selector} [role="tab"]`)
        .getBoundingClientRect();
      return { x: Math.round(rect.x + 20), y: Math.round(rect.y + 10) };
    }, tabSelector(path));
    const pointer = browser.action("pointer", {
      parameters: { pointerType: "mouse" },
    });
    pointer.move({ x: box.x, y: box.y, origin: "viewport" }).down({ button: 0 });
    for (let step = 1; step <= 4; step++)
      pointer.move({
        x: box.x + Math.round((dx * step) / 4),
        y: box.y,
        origin: "viewport",
        duration: 20,
      });
    // The pointer leaves the strip, so that no tab's tooltip stays up over
    // what the later screenshots show.
    await pointer
      .up({ button: 0 })
      .move({ x: 900, y: 700, origin: "viewport" })
      .perform();
  }
  // Neither a toast nor a dialog has appeared since the page loaded.
  const quiet = (browser) =>
    browser.execute(
      () =>
        !document.querySelector('[data-testid="error-toast"]') &&
        !document.querySelector('[data-testid="credential-dialog"]') &&
        !document.querySelector('[role="dialog"]'),
    );

  let browser;
  browser = await session([]);
  await waitForMainWindow(browser);
  await waitFor("the empty dashboard", () =>
    exists(browser, '[data-testid="dashboard"]'),
  );
  assert.equal(
    await textOf(browser, '[data-testid="dashboard-category-open"] p'),
    "No repositories in this category.",
  );
  screenshotScreen("edges-50-dashboard-empty");

  // alpha's remote cannot be reached: its fetch after opening fails in the
  // background and shows nothing, neither a toast nor a sign-in dialog.
  for (const path of [alpha, beta, gamma, gone])
    await openInRunningProgram(browser, env, sandbox, path);
  assert.deepEqual(await tabs(browser), [alpha, beta, gamma, gone]);
  await clickWhenReady(browser, `${tabSelector(alpha)} [role="tab"]`);
  await waitFor(
    "alpha shown",
    () => openedAt(browser, alpha),
  );
  for (let check = 0; check < 8; check++) {
    assert.ok(await quiet(browser), "background work showed something");
    await sleep(500);
  }

  // The tab menu on the first tab offers everything; on the last tab it
  // cannot close tabs to the right.
  await openTabMenu(browser, alpha);
  assert.deepEqual(await menuItems(browser), [
    ["Close tab", false],
    ["Close other tabs", false],
    ["Close tabs to the right", false],
  ]);
  await browser.keys(["Escape"]);
  await openTabMenu(browser, gone);
  assert.deepEqual(await menuItems(browser), [
    ["Close tab", false],
    ["Close other tabs", false],
    ["Close tabs to the right", true],
  ]);
  screenshotScreen("edges-51-tab-menu-last-tab");
  // A context menu of another panel, which keeps its event to itself,
  // still closes the tab menu.
  await contextClickWhenReady(browser, '[data-testid="branch-row"]');
  await waitFor(
    "the tab menu closed by another menu",
    async () => !(await exists(browser, '[data-testid="tab-menu"]')),
    5000,
  );
  await browser.keys(["Escape"]);
  await waitFor(
    "the tab menu closed",
    async () => !(await exists(browser, '[data-testid="tab-menu"]')),
  );

  // A press that moves 3 px is a click: beta is selected, nothing moves.
  await pressAndMove(browser, beta, 3);
  await waitFor(
    "beta selected",
    () => openedAt(browser, beta),
  );
  assert.deepEqual(await tabs(browser), [alpha, beta, gamma, gone]);
  // Dragging it past gamma's centre puts it after gamma, and selects nothing.
  const travel = await browser.execute(
    (from, to) => {
      const centre = (selector) => {
        const box = document.querySelector(selector).getBoundingClientRect();
        return box.x + box.width / 2;
      };
      return Math.round(centre(to) - centre(from)) + 10;
    },
    tabSelector(beta),
    tabSelector(gamma),
  );
  await pressAndMove(browser, beta, travel);
  await waitFor(
    "beta after gamma",
    async () =>
      JSON.stringify(await tabs(browser)) ===
      JSON.stringify([alpha, gamma, beta, gone]),
  );
  assert.equal(await shownPath(browser), beta);
  // The drag swallows only its own click: a tab chosen by keyboard right
  // after it opens.
  await browser.execute(
    (selector) => document.querySelector(selector).focus(),
    `${tabSelector(gamma)} [role="tab"]`,
  );
  await browser.keys(["Enter"]);
  await waitFor(
    "gamma chosen by keyboard",
    () => openedAt(browser, gamma),
    10000,
  );
  await pressAndMove(browser, beta, 0);
  await waitFor("beta again", () => openedAt(browser, beta));

  // "Close tabs to the right" on the active tab keeps it shown.
  await openTabMenu(browser, beta);
  await clickText(
    browser,
    '[data-testid="tab-menu"] button',
    "Close tabs to the right",
  );
  await waitFor(
    "gone closed",
    async () =>
      JSON.stringify(await tabs(browser)) ===
      JSON.stringify([alpha, gamma, beta]),
  );
  assert.equal(await shownPath(browser), beta);

  // A strip too narrow for its tabs keeps the active one in view.
  await browser.execute(() => {
    document.querySelector('[data-testid="tab-strip"]').style.flex =
      "0 0 120px";
  });
  const activeInView = () =>
    browser.execute(() => {
      const strip = document
        .querySelector('[data-testid="tab-strip"]')
        .getBoundingClientRect();
      const tab = document
        .querySelector('[role="tab"][aria-selected="true"]')
        ?.getBoundingClientRect();
      return (
        !!tab && tab.left >= strip.left - 1 && tab.right <= strip.right + 1
      );
    });
  for (const path of [alpha, beta]) {
    await clickWhenReady(browser, `${tabSelector(path)} [role="tab"]`);
    await waitFor(
      "the tab shown",
      () => openedAt(browser, path),
    );
    await waitFor("the active tab in view", activeInView, 5000);
  }
  await browser.execute(() => {
    document.querySelector('[data-testid="tab-strip"]').style.flex = "";
  });

  // While the reflog dialog is open, Ctrl+1 does not leave the repository
  // and the quick check does not reload it: a file made outside shows only
  // once the dialog is closed.
  const laneHas = (name) =>
    browser.execute(
      (name) =>
        !!document
          .querySelector('[data-testid="lane-unstaged"]')
          ?.textContent.includes(name),
      name,
    );
  await clickWhenReady(browser, '[data-testid="toolbar-history"]');
  await clickWhenReady(browser, '[data-testid="history-reflog"]');
  await waitFor("the reflog dialog", () =>
    exists(browser, '[data-testid="reflog-dialog"]'),
  );
  writeFileSync(join(beta, "under-dialog.txt"), "made outside\n");
  await browser.keys(["Control", "1"]);
  await sleep(6000);
  assert.equal(await activeView(browser), "view-repository");
  assert.equal(await laneHas("under-dialog.txt"), false);
  screenshotScreen("edges-52-reflog-blocks-view-shortcut");
  // Escape with the palette over the dialog closes the palette only.
  await browser.keys(["Control", "k"]);
  await waitFor("the palette", () =>
    exists(browser, '[data-testid="command-palette"]'),
  );
  await browser.keys(["Escape"]);
  await waitFor(
    "the palette closed",
    async () => !(await exists(browser, '[data-testid="command-palette"]')),
  );
  assert.ok(await exists(browser, '[data-testid="reflog-dialog"]'));
  await browser.keys(["Escape"]);
  await waitFor(
    "the reflog dialog closed",
    async () => !(await exists(browser, '[data-testid="reflog-dialog"]')),
  );
  await waitFor(
    "the file after the dialog",
    () => laneHas("under-dialog.txt"),
    15000,
  );
  await browser.keys(["Control", "1"]);
  await waitFor(
    "the dashboard",
    async () => (await activeView(browser)) === "view-management",
  );

  // A recent repository whose folder was deleted: opening it fails with a
  // message, and its entry stays.
  rmSync(gone, { recursive: true, force: true });
  assert.ok(
    (await categoryPaths(browser, "recent")).includes(gone),
    "gone is recent",
  );
  await clickWhenReady(
    browser,
    `[data-testid="dashboard-category-recent"] [data-path="${gone}"] button`,
  );
  await waitFor("the error toast", () =>
    exists(browser, '[data-testid="error-toast"]'),
  );
  assert.equal(await activeView(browser), "view-management");
  assert.ok((await categoryPaths(browser, "recent")).includes(gone));
  // Its last known state went with the folder: it no longer reads "Clean".
  assert.equal(
    await textOf(
      browser,
      `[data-testid="dashboard-category-recent"] [data-path="${gone}"] [data-testid="entry-status"]`,
    ),
    "Status not loaded",
  );
  screenshotScreen("edges-53-dashboard-deleted-folder");

  // Favourites: beta in and out; then gone leaves the recent list.
  const star = (category, path) =>
    `[data-testid="dashboard-category-${category}"] [data-path="${path}"] [aria-pressed]`;
  await clickWhenReady(browser, star("open", beta));
  await waitFor("beta a favourite", async () =>
    (await categoryPaths(browser, "favorites")).includes(beta),
  );
  await clickWhenReady(browser, star("favorites", beta));
  await waitFor(
    "beta no favourite",
    async () => !(await categoryPaths(browser, "favorites")).includes(beta),
  );
  await clickWhenReady(
    browser,
    `[data-testid="dashboard-category-recent"] [data-path="${gone}"] [aria-label="Remove from recent"]`,
  );
  await waitFor(
    "gone forgotten",
    async () => !(await categoryPaths(browser, "recent")).includes(gone),
  );
  // Neither open nor a favourite: its cached status is forgotten too.
  const [recent, cached] = await browser.execute(() => [
    JSON.parse(localStorage.getItem("pelvark.recentRepos.v1")),
    Object.keys(JSON.parse(localStorage.getItem("pelvark.repoStatusCache.v1"))),
  ]);
  assert.deepEqual([...recent].sort(), [alpha, beta, gamma].sort());
  assert.deepEqual([...cached].sort(), [alpha, beta, gamma].sort());

  // The workspace dialog's checks.
  const dialogError = () => textOf(browser, '[data-testid="workspace-error"]');
  await clickWhenReady(browser, '[data-testid="workspace-create"]');
  await waitFor("the workspace dialog", () =>
    exists(browser, '[data-testid="workspace-dialog"]'),
  );
  assert.equal(
    await browser.execute(() => document.activeElement?.dataset.testid ?? ""),
    "workspace-name",
  );
  await fillField(browser, '[data-testid="workspace-name"]', "   ");
  await clickWhenReady(browser, '[data-testid="workspace-save"]');
  await waitFor(
    "the empty-name error",
    async () => (await dialogError()) === "Please enter a name.",
  );
  await fillField(browser, '[data-testid="workspace-name"]', "Pair");
  await clickWhenReady(browser, '[data-testid="workspace-save"]');
  await waitFor("the workspace made", () =>
    exists(browser, '[data-testid="workspace-edit"]'),
  );
  await clickWhenReady(browser, '[data-testid="workspace-create"]');
  await fillField(browser, '[data-testid="workspace-name"]', " pAIR ");
  await clickWhenReady(browser, '[data-testid="workspace-save"]');
  await waitFor(
    "the duplicate-name error",
    async () => (await dialogError()) === "This workspace already exists.",
  );
  assert.equal(
    await browser.$('[data-testid="workspace-save"]').isEnabled(),
    false,
    "the refused name cannot be submitted again unchanged",
  );
  screenshotScreen("edges-54-workspace-dialog-duplicate");
  await browser.keys(["Escape"]);

  // German and dark after a restart.
  await browser.execute(() => {
    localStorage.setItem("pelvark.language.v1", "de");
    localStorage.setItem("pelvark.theme.v1", "dark");
  });
  await browser.deleteSession();
  browser = await session([]);
  await waitForMainWindow(browser);
  await waitFor("the German dashboard", async () =>
    (await textOf(browser, '[data-testid="dashboard-summary"]'))?.includes(
      "mit Änderungen",
    ),
  );
  await clickWhenReady(browser, '[data-testid="workspace-edit"]');
  await waitFor("the workspace dialog", () =>
    exists(browser, '[data-testid="workspace-dialog"]'),
  );
  assert.equal(
    await textOf(browser, '[data-testid="workspace-dialog"] h2'),
    "Workspace bearbeiten",
  );
  await fillField(browser, '[data-testid="workspace-name"]', "");
  await clickWhenReady(browser, '[data-testid="workspace-save"]');
  await waitFor(
    "the German empty-name error",
    async () => (await dialogError()) === "Bitte einen Namen eingeben.",
  );
  screenshotScreen("edges-55-workspace-dialog-german-dark");
  await browser.keys(["Escape"]);
  screenshotScreen("edges-56-dashboard-workspace-german-dark");
  console.log("e2e dashboard edges: all checks passed");
});
