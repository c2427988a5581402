// The dashboard, tabs, views, workspaces and background refresh in the real
// program: a first start shows the dashboard; its "Repository" button opens
// the native folder chooser, driven here by keyboard; closing the active
// middle tab opens its right neighbour; Ctrl+1 / Ctrl+2 switch views; tabs,
// recent list and favourites survive a restart; a workspace shows only its
// tabs; a file made outside shows up by the quick check, which otherwise
// changes nothing; a commit pushed to the remote shows as behind after the
// start-up fetch.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  activeView,
  chooseInNativeDialog,
  clickWhenReady,
  commitFile,
  contextClickWhenReady,
  fillField,
  git,
  openedAt,
  remoteAndClone,
  runE2E,
  screenshotScreen,
  sleep,
  startLater,
  tabPaths,
  textOf,
  waitFor,
  waitForMainWindow,
  whenPressable,
  whenStill,
} from "./support.mjs";

await runE2E("dashboard", async ({ sandbox, env, session, windowManager }) => {

  const commit = (...args) => commitFile(env, ...args);

  // A bare remote with one commit; "alpha" is a clone of it, "pusher" another
  // clone the test pushes from later.
  const { remote, clone: seed } = remoteAndClone(env, sandbox, "seed");
  commit(seed, "a.txt", "one\n", "first");
  git(env, seed, "push", "-q", "origin", "HEAD:main");
  const alpha = join(sandbox, "alpha");
  git(env, sandbox, "clone", "-q", remote, alpha);
  function plain(name) {
    const path = join(sandbox, name);
    git(env, sandbox, "init", "-q", "-b", "main", path);
    commit(path, "readme.txt", `${name}\n`, `${name} first`);
    return path;
  }
  const beta = plain("beta");
  const gamma = plain("gamma");

  await windowManager();

  const handOver = (path) => startLater(env, sandbox, path);
  const click = clickWhenReady;
  const tabs = tabPaths;
  // Ctrl+digit, then waits until the navigation marks the view.
  async function switchView(browser, digit, view) {
    await browser.keys(["Control", digit]);
    await waitFor(view, async () => (await activeView(browser)) === view);
  }
  const entry = (browser, category, path) =>
    browser.execute(
      (category, path) => {
        const card = [
          ...document.querySelectorAll(
            `[data-testid="dashboard-category-${category}"] [data-testid="dashboard-entry"]`,
          ),
        ].find((element) => element.dataset.path === path);
        if (!card) return null;
        return {
          status: card
            .querySelector('[data-testid="entry-status"]')
            ?.textContent.trim(),
          behind:
            card
              .querySelector('[data-testid="entry-behind"]')
              ?.textContent.trim() ?? "",
        };
      },
      category,
      path,
    );

  let browser;
  // A first start shows the dashboard.
  browser = await session([]);
  await waitForMainWindow(browser);
  await waitFor("the dashboard", () =>
    browser.execute(
      () => !!document.querySelector('[data-testid="dashboard"]'),
    ),
  );
  assert.equal(await activeView(browser), "view-management");
  assert.equal(
    await textOf(browser, '[data-testid="dashboard-summary"]'),
    "0 Repositories · 0 with changes",
  );
  // Nothing is known yet: the dashboard says what to do first.
  assert.equal(
    await textOf(browser, '[data-testid="dashboard-welcome"] h2'),
    "Welcome to Quarn",
  );
  screenshotScreen("40-dashboard-first-start");

  // "Repository" opens the folder chooser; the path typed there opens as a tab.
  await click(browser, '[data-testid="dashboard-add"]');
  // The chooser settles whole on the screen, title bar to buttons.
  const xdotool = (...args) =>
    execFileSync("xdotool", args, { env, encoding: "utf8" }).trim();
  const [, screenHeight] = xdotool("getdisplaygeometry").split(" ").map(Number);
  await waitFor(
    "the folder chooser whole on the screen",
    () => {
      try {
        const id = xdotool(
          "search", "--onlyvisible", "--name", "^Select repository folder$",
        ).split("\n")[0];
        const box = Object.fromEntries(
          xdotool("getwindowgeometry", "--shell", id)
            .split("\n")
            .map((line) => line.split("=")),
        );
        return Number(box.Y) > 0 && Number(box.Y) + Number(box.HEIGHT) <= screenHeight;
      } catch {
        return false; // not shown yet
      }
    },
    10000,
  );
  await chooseInNativeDialog(
    env,
    "Select repository folder",
    alpha,
    () => openedAt(browser, alpha),
    "41-folder-chooser",
  );
  assert.deepEqual(await tabs(browser), [alpha]);
  assert.equal(await activeView(browser), "view-repository");

  // Three tabs; closing the active middle one opens its right neighbour.
  assert.equal(await handOver(beta), 0);
  await waitFor("beta opened", () => openedAt(browser, beta));
  assert.equal(await handOver(gamma), 0);
  await waitFor(
    "gamma opened",
    () => openedAt(browser, gamma),
  );
  assert.deepEqual(await tabs(browser), [alpha, beta, gamma]);
  await click(
    browser,
    `[data-testid="repo-tab"][data-path="${beta}"] [role="tab"]`,
  );
  await waitFor("beta active", () => openedAt(browser, beta));
  screenshotScreen("42-three-tabs");
  await click(
    browser,
    `[data-testid="repo-tab"][data-path="${beta}"] [data-tab-close]`,
  );
  await waitFor(
    "gamma active again",
    () => openedAt(browser, gamma),
  );
  assert.deepEqual(await tabs(browser), [alpha, gamma]);

  // The tab menu opens on a right click and closes on Escape.
  await contextClickWhenReady(
    browser,
    `[data-testid="repo-tab"][data-path="${alpha}"]`,
  );
  await waitFor("the tab menu", () =>
    browser.execute(() => !!document.querySelector('[data-testid="tab-menu"]')),
  );
  assert.deepEqual(
    await browser.execute(() =>
      [...document.querySelectorAll('[data-testid="tab-menu"] button')].map(
        (item) => [item.textContent.trim(), item.disabled],
      ),
    ),
    [
      ["Close tab", false],
      ["Close other tabs", false],
      ["Close tabs to the right", false],
    ],
  );
  screenshotScreen("42b-tab-menu");
  await browser.keys(["Escape"]);
  await waitFor("the tab menu closed", () =>
    browser.execute(() => !document.querySelector('[data-testid="tab-menu"]')),
  );

  // Ctrl+1 and Ctrl+2 switch views.
  await switchView(browser, "1", "view-management");
  assert.equal(
    await tabs(browser).then((list) => list.length),
    0,
    "no tab strip on the dashboard",
  );
  // Ctrl+2 opens the tab again; the next shortcut waits until that
  // opening is over, as shortcuts are ignored while it runs.
  await switchView(browser, "2", "view-repository");
  await waitFor("gamma opened again", () => openedAt(browser, gamma));

  // Back from the dashboard, the repository view draws its changes first and
  // its sidebar and history a frame later, moving nothing in between.
  await switchView(browser, "1", "view-management");
  // Every frame from just before the press is recorded.
  const gammaEntry = await whenPressable(
    browser,
    `[data-testid="dashboard-entry"][data-path="${gamma}"] button`,
  );
  await browser.execute(() => {
    const seen = (window.__frames = []);
    const look = () => {
      const box = document
        .querySelector('[data-testid="changes-panel"]')
        ?.getBoundingClientRect();
      seen.push({
        box: box && [box.left, box.top, box.width, box.height].map(Math.round),
        history: !!document.querySelector('[data-testid="history-panel"]'),
      });
      if (!seen.at(-1).history && seen.length < 2000)
        requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
  await gammaEntry.click();
  await waitFor("the history drawn", () =>
    browser.execute(() => window.__frames.at(-1)?.history),
  );
  const frames = await browser.execute(() => window.__frames);
  const drawn = frames.filter((frame) => frame.box);
  assert.ok(drawn.length > 0 && !drawn[0].history, JSON.stringify(frames));
  assert.ok(drawn.at(-1).history, "the history follows");
  for (const frame of drawn)
    assert.deepEqual(frame.box, drawn[0].box, "the changes stay in place");

  // A file made outside shows up by the quick check.
  writeFileSync(join(gamma, "outside.txt"), "made outside\n");
  const seen = Date.now();
  await waitFor(
    "the new file in the changes",
    () =>
      browser.execute(() =>
        document
          .querySelector('[data-testid="lane-unstaged"]')
          ?.textContent.includes("outside.txt"),
      ),
    15000,
  );
  console.log(`file made outside shown after ${Date.now() - seen} ms`);
  // The explorer follows the file on a pass of its own, which a loaded
  // machine may run well after the changes have shown it.
  await waitFor(
    "the new file in the explorer",
    () =>
      browser.execute(
        () =>
          document.querySelector(
            '[data-testid="explorer-row"][data-path="outside.txt"]',
          ) !== null,
      ),
    15000,
  );
  // Quick checks of the unchanged repository change nothing in the document.
  // The views that follow the new file (the explorer's list, counts) may
  // still be redrawing on a busy machine, and a quick check may still catch
  // up with a file list read before the file was made: first wait for a
  // quiet stretch longer than the quick check's period.
  await browser.execute(() => {
    window.__mutations = [];
    new MutationObserver((records) => {
      for (const record of records)
        window.__mutations.push(
          `${record.type} ${record.attributeName ?? ""} in ${
            record.target.closest?.("[data-testid]")?.dataset.testid ??
            record.target.parentElement?.closest("[data-testid]")?.dataset
              .testid ??
            "?"
          }`,
        );
    }).observe(document.body, {
      subtree: true,
      childList: true,
      attributes: true,
      characterData: true,
    });
  });
  const mutationsAfter = async (ms) => {
    await browser.execute(() => (window.__mutations = []));
    await sleep(ms);
    return browser.execute(() => window.__mutations);
  };
  for (let round = 0; round < 6; round += 1)
    if ((await mutationsAfter(5000)).length === 0) break;
  assert.deepEqual(await mutationsAfter(9000), []);

  // The dashboard: favourite alpha; beta is recent and no longer open.
  await switchView(browser, "1", "view-management");
  await click(
    browser,
    `[data-testid="dashboard-category-open"] [data-path="${alpha}"] [aria-pressed]`,
  );
  await waitFor(
    "alpha a favourite",
    async () => !!(await entry(browser, "favorites", alpha)),
  );
  screenshotScreen("43-dashboard-list");

  // A commit pushed to the remote by someone else.
  commit(seed, "a.txt", "two\n", "second");
  git(env, seed, "push", "-q", "origin", "HEAD:main");

  // After a restart: tabs, recent list and favourites are back, and the
  // start-up fetch shows alpha one commit behind.
  await browser.deleteSession();
  browser = await session([]);
  await waitForMainWindow(browser);
  await waitFor(
    "gamma reopened",
    () => openedAt(browser, gamma),
  );
  assert.deepEqual(await tabs(browser), [alpha, gamma]);
  await switchView(browser, "1", "view-management");
  await waitFor(
    "alpha 1 behind after the start-up fetch",
    async () => (await entry(browser, "open", alpha))?.behind === "1",
    30000,
  );
  assert.ok(await entry(browser, "favorites", alpha));
  assert.ok(await entry(browser, "recent", beta));
  assert.equal(await entry(browser, "recent", gamma), null);
  screenshotScreen("44-dashboard-after-restart");

  // A workspace with two repositories shows only their tabs.
  await click(browser, '[data-testid="workspace-create"]');
  await fillField(browser, '[data-testid="workspace-name"]', "Pair");
  for (const path of [alpha, beta])
    await click(
      browser,
      `[data-testid="workspace-repository"][data-path="${path}"]`,
    );
  // The ticks ease in: the shot waits for them.
  await whenStill(browser);
  screenshotScreen("45-workspace-dialog");
  await click(browser, '[data-testid="workspace-save"]');
  await waitFor("the workspace selected", () =>
    browser.execute(
      () =>
        !document.querySelector('[data-testid="workspace-dialog"]') &&
        !!document.querySelector('[data-testid="workspace-edit"]'),
    ),
  );
  assert.equal(
    await entry(browser, "open", alpha),
    null,
    "no tabs in a new workspace",
  );
  await click(
    browser,
    `[data-testid="dashboard-category-recent"] [data-path="${alpha}"] button`,
  );
  await waitFor(
    "alpha opened",
    () => openedAt(browser, alpha),
  );
  await switchView(browser, "1", "view-management");
  await click(
    browser,
    `[data-testid="dashboard-category-recent"] [data-path="${beta}"] button`,
  );
  await waitFor("beta opened", () => openedAt(browser, beta));
  assert.deepEqual(await tabs(browser), [alpha, beta]);
  screenshotScreen("46-workspace-tabs");

  // German and light, after a restart: the workspace and its tabs stay.
  await browser.execute(() => {
    localStorage.setItem("pelvark.language.v1", "de");
    localStorage.setItem("pelvark.theme.v1", "light");
  });
  await browser.deleteSession();
  browser = await session([]);
  await waitForMainWindow(browser);
  await waitFor(
    "beta reopened",
    () => openedAt(browser, beta),
  );
  assert.deepEqual(await tabs(browser), [alpha, beta]);
  screenshotScreen("47-workspace-german-light");
  await switchView(browser, "1", "view-management");
  assert.match(
    await textOf(browser, '[data-testid="dashboard-summary"]'),
    /^2 Repositories · \d mit Änderungen$/,
  );
  screenshotScreen("48-dashboard-german-light");
  // The card view, in the dark theme (the choice is stored).
  await click(browser, '[role="group"] button:nth-child(2)');
  await browser.execute(
    () => (document.documentElement.dataset.theme = "dark"),
  );
  await sleep(300);
  assert.equal(
    await browser.execute(
      () => JSON.parse(localStorage.getItem("quarn.dashboard.v1")).viewMode,
    ),
    "cards",
  );
  screenshotScreen("49-dashboard-cards-dark");
  console.log("e2e dashboard: all checks passed");
});
