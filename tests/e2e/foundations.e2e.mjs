// The window's own chrome in the real program: the toolbar's counts and
// names, the desktop's colour scheme followed through a stand-in settings
// portal, German after a restart, maximising by a double click on the title
// bar (under a window manager), and the rebase and cherry-pick banners whose
// abort asks first and restores the earlier state.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  git,
  initRepository,
  root,
  runE2E,
  screenshotScreen,
  sleep,
  startLater,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("foundations", async ({ sandbox, env, atEnd, session, windowManager }) => {
  function repository(name) {
    const path = join(sandbox, name);
    mkdirSync(path, { recursive: true });
    initRepository(env, path);
    return path;
  }

  function commit(path, file, text, message) {
    writeFileSync(join(path, file), text);
    git(env, path, "add", file);
    git(env, path, "commit", "-q", "-m", message);
  }

  // A clone three commits behind its remote.
  const upstream = repository("upstream");
  commit(upstream, "a.txt", "one\n", "first");
  const behind = join(sandbox, "behind");
  git(env, sandbox, "clone", "-q", upstream, behind);
  for (const n of [2, 3, 4]) commit(upstream, "a.txt", `${n}\n`, `commit ${n}`);
  git(env, behind, "fetch", "-q");

  // A branch without upstream, with three changed files.
  const localOnly = repository("local-only");
  commit(localOnly, "a.txt", "a\n", "first");
  commit(localOnly, "b.txt", "b\n", "second");
  writeFileSync(join(localOnly, "a.txt"), "changed\n");
  writeFileSync(join(localOnly, "b.txt"), "changed\n");
  writeFileSync(join(localOnly, "c.txt"), "new\n");

  // A branch whose replay stops on a conflict: topic and main both change a.txt.
  function diverged(name) {
    const path = repository(name);
    commit(path, "a.txt", "base\n", "base");
    git(env, path, "checkout", "-q", "-b", "topic");
    commit(path, "a.txt", "topic\n", "topic change");
    git(env, path, "checkout", "-q", "main");
    commit(path, "a.txt", "main\n", "main change");
    return path;
  }
  const rebasing = diverged("rebasing");
  git(env, rebasing, "checkout", "-q", "topic");
  const topicBefore = git(env, rebasing, "rev-parse", "HEAD").trim();
  assert.throws(() => git(env, rebasing, "rebase", "main"));

  const picking = diverged("picking");
  const mainBefore = git(env, picking, "rev-parse", "HEAD").trim();
  assert.throws(() => git(env, picking, "cherry-pick", "topic"));

  const gitState = (path) => ({
    head: git(env, path, "rev-parse", "HEAD").trim(),
    branch: git(env, path, "branch", "--show-current").trim(),
    status: git(env, path, "status", "--porcelain"),
  });

  // The stand-in portal: starts light; each line written to it is a new value
  // (1 dark, 2 light), announced as a change.
  const portal = spawn(
    "/usr/bin/python3",
    [join(root, "tests/e2e/settings_portal.py"), "2"],
    {
      env,
      stdio: ["pipe", "pipe", "inherit"],
    },
  );
  atEnd(() => portal.kill("SIGTERM"));
  let portalOutput = "";
  portal.stdout.on("data", (chunk) => (portalOutput += chunk));
  await waitFor(
    "the settings portal",
    () => portalOutput.includes("ready"),
    30000,
  );
  const setDesktopScheme = async (value) => {
    const seen = portalOutput.split(`changed ${value}`).length;
    portal.stdin.write(`${value}\n`);
    await waitFor(
      "the portal's change",
      () => portalOutput.split(`changed ${value}`).length > seen,
    );
  };

  await windowManager();

  const handOver = (path) => startLater(env, sandbox, path);

  const attribute = (browser, name) =>
    browser.execute((name) => document.documentElement.getAttribute(name), name);
  const label = (browser, selector, name = "aria-label") =>
    browser.execute(
      (selector, name) =>
        document.querySelector(selector)?.getAttribute(name) ?? null,
      selector,
      name,
    );
  const exists = (browser, selector) =>
    browser.execute(
      (selector) => document.querySelector(selector) !== null,
      selector,
    );
  const toolbarShown = (browser) =>
    waitFor("the repository toolbar", () =>
      exists(browser, '[data-testid="repository-toolbar"]'),
    );
  const confirmTitle = (browser) =>
    textOf(browser, '[data-testid="confirm-dialog"] h2');

  let browser;
  // English, theme "system", the desktop light.
  browser = await session([behind]);
  await waitForMainWindow(browser);
  await toolbarShown(browser);
  assert.equal(await attribute(browser, "lang"), "en");
  await waitFor(
    "the light theme",
    async () => (await attribute(browser, "data-theme")) === "light",
  );
  await waitFor("the pull count", async () =>
    (await textOf(browser, '[data-testid="toolbar-pull"]'))?.includes("↓3"),
  );
  assert.equal(
    await label(browser, '[data-testid="toolbar-pull"]'),
    "Pull, 3 commits behind",
  );
  assert.equal(await textOf(browser, '[data-testid="toolbar-push"]'), "Push");
  screenshotScreen("20-toolbar-behind-english-light");

  // The desktop turns dark: the page follows at once.
  await setDesktopScheme(1);
  await waitFor(
    "the dark theme",
    async () => (await attribute(browser, "data-theme")) === "dark",
  );
  await clickWhenReady(browser, '[data-testid="toolbar-history"]');
  await browser
    .$('[data-testid="history-menu"]')
    .waitForDisplayed({ timeout: 5000 });
  screenshotScreen("21-history-menu-english-dark");
  await browser.keys("Escape");
  await waitFor(
    "the menu to close",
    async () => !(await exists(browser, '[data-testid="history-menu"]')),
  );

  // A double click on the title bar maximises; the button follows.
  const maximize = '[data-testid="maximize-button"]';
  // A window as tall as the screen may start maximised by the manager.
  if ((await label(browser, maximize)) === "Restore") {
    await clickWhenReady(browser, maximize);
    await waitFor(
      "the window to restore first",
      async () => (await label(browser, maximize)) === "Maximize",
      15000,
    );
  }
  await browser.$('[data-testid="drag-region"]').doubleClick();
  await waitFor(
    "the window to maximise",
    async () => (await label(browser, maximize)) === "Restore",
    15000,
  );
  screenshotScreen("22-maximised");
  await clickWhenReady(browser, maximize);
  await waitFor(
    "the window to restore",
    async () => (await label(browser, maximize)) === "Maximize",
    15000,
  );

  // A rebase stopped on a conflict: Continue waits for the resolution; the
  // abort asks first and then restores the branch.
  assert.equal(await handOver(rebasing), 0);
  await waitFor("the rebase banner", () =>
    exists(browser, '[data-testid="rebase-banner"]'),
  );
  assert.equal(
    await textOf(browser, '[data-testid="rebase-banner"] p'),
    "Rebase in progress. Resolve conflicts, then continue.",
  );
  assert.equal(
    await browser.$('[data-testid="rebase-banner-continue"]').isEnabled(),
    false,
  );
  screenshotScreen("23-rebase-banner-english-dark");
  await clickWhenReady(browser, '[data-testid="rebase-banner-abort"]');
  await waitFor(
    "the confirmation",
    async () => (await confirmTitle(browser)) === "Abort rebase?",
  );
  assert.equal(
    await textOf(browser, '[data-testid="confirm-button"]'),
    "Abort rebase",
  );
  screenshotScreen("24-abort-rebase-confirmation-english-dark");
  await clickWhenReady(browser, '[data-testid="confirm-button"]');
  await waitFor(
    "the rebase to end",
    async () => !(await exists(browser, '[data-testid="rebase-banner"]')),
  );
  assert.deepEqual(gitState(rebasing), {
    head: topicBefore,
    branch: "topic",
    status: "",
  });

  // German and an explicit light theme from the next start on.
  await browser.execute(() => {
    localStorage.setItem("pelvark.language.v1", "de");
    localStorage.setItem("pelvark.theme.v1", "light");
  });
  await browser.deleteSession();

  browser = await session([localOnly]);
  await waitForMainWindow(browser);
  await toolbarShown(browser);
  assert.equal(await attribute(browser, "lang"), "de");
  assert.equal(await attribute(browser, "data-theme"), "light");
  await waitFor("the publish button", async () =>
    (await textOf(browser, '[data-testid="toolbar-push"]'))?.startsWith(
      "Veröffentlichen",
    ),
  );
  assert.equal(
    await textOf(browser, '[data-testid="toolbar-local-marker"]'),
    "NUR LOKAL",
  );
  assert.equal(
    await label(browser, '[data-testid="repository-toolbar"]'),
    "Repository-Aktionen",
  );
  assert.equal(
    await textOf(browser, '[data-testid="status-health"]'),
    "3 geänderte Dateien",
  );
  // The desktop's scheme is not followed under "light".
  await setDesktopScheme(2);
  await setDesktopScheme(1);
  await sleep(500);
  assert.equal(await attribute(browser, "data-theme"), "light");
  screenshotScreen("25-publish-german-light");
  await clickWhenReady(browser, '[data-testid="toolbar-sync-options"]');
  await browser
    .$('[data-testid="sync-menu"]')
    .waitForDisplayed({ timeout: 5000 });
  screenshotScreen("26-sync-menu-german-light");

  await browser.execute(() => localStorage.setItem("pelvark.theme.v1", "dark"));
  await browser.deleteSession();

  // German, dark: a cherry-pick stopped on a conflict.
  browser = await session([picking]);
  await waitForMainWindow(browser);
  await waitFor("the cherry-pick banner", () =>
    exists(browser, '[data-testid="cherry-pick-banner"]'),
  );
  assert.equal(await attribute(browser, "data-theme"), "dark");
  screenshotScreen("27-cherry-pick-banner-german-dark");
  await clickWhenReady(browser, '[data-testid="cherry-pick-banner-abort"]');
  await waitFor(
    "the confirmation",
    async () => (await confirmTitle(browser)) === "Cherry-Pick abbrechen?",
  );
  screenshotScreen("28-abort-cherry-pick-confirmation-german-dark");
  // Escape cancels: nothing changes.
  await browser.keys("Escape");
  await waitFor(
    "the dialog to close",
    async () => !(await exists(browser, '[data-testid="confirm-dialog"]')),
  );
  assert.ok(await exists(browser, '[data-testid="cherry-pick-banner"]'));
  await clickWhenReady(browser, '[data-testid="cherry-pick-banner-abort"]');
  await waitFor(
    "the confirmation again",
    async () => (await confirmTitle(browser)) === "Cherry-Pick abbrechen?",
  );
  await clickWhenReady(browser, '[data-testid="confirm-button"]');
  await waitFor(
    "the cherry-pick to end",
    async () => !(await exists(browser, '[data-testid="cherry-pick-banner"]')),
  );
  assert.deepEqual(gitState(picking), {
    head: mainBefore,
    branch: "main",
    status: "",
  });
  screenshotScreen("29-after-abort-german-dark");
  console.log("e2e foundations: all checks passed");
});
