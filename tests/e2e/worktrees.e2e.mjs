// Advanced tools in the real program: an interactive rebase with reword,
// squash, fixup and drop carried out through git's editor hand-off, a plan
// with fixup first refused, a rebase that stops on a conflict handing over
// to the rebase banner, and worktrees: added on a new branch and opened as a
// tab, refused removal while open, and a dirty one removed with the
// checkbox.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickText,
  clickWhenReady,
  fillField,
  git,
  initRepository,
  openInRunningProgram,
  runE2E,
  screenshotScreen,
  textOf,
  waitFor,
  waitForMainWindow,
  whenStill,
} from "./support.mjs";

await runE2E("worktrees", async ({ sandbox, env, session }) => {
  function makeRepo(name) {
    const path = join(sandbox, name);
    initRepository(env, path);
    return path;
  }
  const commitFile = (path, file, text, ...message) => {
    writeFileSync(join(path, file), text);
    git(env, path, "add", file);
    git(env, path, "commit", "-q", ...message.flatMap((part) => ["-m", part]));
  };
  const gitOut = (path, ...args) =>
    execFileSync("git", args, { cwd: path, env }).toString().trim();

  // Rebase: five commits on feature above main.
  const rebaseRepo = makeRepo("rebase repo");
  commitFile(rebaseRepo, "base.txt", "base\n", "base");
  git(env, rebaseRepo, "checkout", "-q", "-b", "feature");
  commitFile(rebaseRepo, "one.txt", "1\n", "one");
  commitFile(rebaseRepo, "two.txt", "2\n", "two", "body of two");
  commitFile(rebaseRepo, "three.txt", "3\n", "three");
  commitFile(rebaseRepo, "four.txt", "4\n", "four");
  commitFile(rebaseRepo, "five.txt", "5\n", "five");

  // A rebase that stops: both branches change the same line.
  const conflictRepo = makeRepo("conflict repo");
  commitFile(conflictRepo, "shared.txt", "start\n", "start");
  git(env, conflictRepo, "checkout", "-q", "-b", "topic");
  commitFile(conflictRepo, "shared.txt", "topic\n", "topic change");
  git(env, conflictRepo, "checkout", "-q", "main");
  commitFile(conflictRepo, "shared.txt", "main\n", "main change");
  git(env, conflictRepo, "checkout", "-q", "topic");

  // Worktrees.
  const worktreeRepo = makeRepo("worktree repo");
  commitFile(worktreeRepo, "readme.txt", "hello\n", "first");
  const linkedFolder = join(sandbox, "linked-feature");
  const dirtyFolder = join(sandbox, "dirty-tree");

  const click = clickWhenReady;

  // Picks an entry of a select menu, found by its trigger's label.
  async function choose(browser, label, text) {
    await click(browser, `button[aria-label="${label}"]`);
    await clickText(browser, '[role="option"]', text);
  }

  const rowActions = (browser) =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid="rebase-row"]')].map(
        (row) => row.dataset.action,
      ),
    );
  const rowHashes = (browser) =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid="rebase-row"]')].map((row) =>
        row.querySelector(".font-mono")?.textContent.trim(),
      ),
    );
  const disabled = (browser, selector) =>
    browser.execute(
      (selector) => document.querySelector(selector)?.disabled ?? null,
      selector,
    );

  const openRepository = (browser, path) =>
    openInRunningProgram(browser, env, sandbox, path);

  async function openRebaseDialog(browser) {
    await click(browser, '[data-testid="toolbar-history"]');
    await click(browser, '[data-testid="history-rebase"]');
    await waitFor("the rebase plan", async () =>
      (await rowActions(browser)).length > 0 ? true : null,
    );
  }

  let browser;
  browser = await session([rebaseRepo]);
  await waitForMainWindow(browser);
  await waitFor(
    "the rebase repository",
    async () =>
      (await textOf(browser, '[data-testid="summary-path"]')) === rebaseRepo,
  );

  // The initial base is main; the plan lists the five commits oldest first.
  await openRebaseDialog(browser);
  assert.deepEqual(await rowActions(browser), [
    "pick",
    "pick",
    "pick",
    "pick",
    "pick",
  ]);
  const hashes = await rowHashes(browser);
  assert.equal(
    await textOf(browser, '[data-testid="rebase-kept"]'),
    "5 of 5 commits kept",
  );

  // Fixup in first place is refused until a pick moves above it.
  await choose(browser, `Action for ${hashes[0]}`, "fixup");
  await waitFor("the squash warning", async () =>
    (await textOf(browser, '[data-testid="rebase-warning"]')) ===
    "Squash and fixup need an earlier commit that is not dropped."
      ? true
      : null,
  );
  assert.equal(await disabled(browser, '[data-testid="rebase-start"]'), true);
  screenshotScreen("tools-10-rebase-fixup-first");
  await choose(browser, `Action for ${hashes[0]}`, "pick");

  // reword, squash, fixup and drop.
  await choose(browser, `Action for ${hashes[1]}`, "reword");
  await fillField(browser, '[data-testid="rebase-message"]', "two, reworded");
  await choose(browser, `Action for ${hashes[2]}`, "squash");
  await choose(browser, `Action for ${hashes[3]}`, "fixup");
  await choose(browser, `Action for ${hashes[4]}`, "drop");
  assert.deepEqual(await rowActions(browser), [
    "pick",
    "reword",
    "squash",
    "fixup",
    "drop",
  ]);
  assert.equal(
    await textOf(browser, '[data-testid="rebase-kept"]'),
    "4 of 5 commits kept",
  );
  // A chosen menu's arrow turns back: the shot waits for it.
  await whenStill(browser);
  screenshotScreen("tools-11-rebase-plan");
  await click(browser, '[data-testid="rebase-start"]');
  await waitFor("the rebase to finish", async () =>
    (await browser.execute(
      () =>
        !document.querySelector('[data-testid="interactive-rebase-dialog"]'),
    )) && gitOut(rebaseRepo, "rev-list", "--count", "main..feature") === "2"
      ? true
      : null,
  );
  const rewritten = gitOut(rebaseRepo, "log", "--format=%B%x00", "-1");
  assert.match(rewritten, /^two, reworded\n/);
  assert.match(rewritten, /body of two/);
  assert.match(rewritten, /three/);
  assert.doesNotMatch(rewritten, /four/);
  assert.equal(
    gitOut(rebaseRepo, "log", "--format=%s", "-2", "HEAD~1"),
    "one\nbase",
  );
  assert.equal(existsSync(join(rebaseRepo, "five.txt")), false);
  assert.equal(existsSync(join(rebaseRepo, "four.txt")), true);
  screenshotScreen("tools-12-rebase-done");

  // A rebase that stops on a conflict shows the rebase banner.
  await openRepository(browser, conflictRepo);
  await openRebaseDialog(browser);
  await click(browser, '[data-testid="rebase-start"]');
  // The banner can show from a status refresh while the start still runs:
  // the shot waits for the dialog to close as well.
  await waitFor("the rebase banner", () =>
    browser.execute(
      () =>
        !!document.querySelector('[data-testid="rebase-banner"]') &&
        !document.querySelector('[data-testid="interactive-rebase-dialog"]'),
    ),
  );
  await whenStill(browser);
  screenshotScreen("tools-13-rebase-conflict-banner");
  git(env, conflictRepo, "rebase", "--abort");

  // Worktrees: one on a new branch, opened as a tab.
  await openRepository(browser, worktreeRepo);
  await click(browser, '[data-testid="worktree-manage"]');
  await click(browser, '[data-testid="worktree-new"]');
  await click(browser, '[data-testid="worktree-mode-new"]');
  await fillField(
    browser,
    '[data-testid="worktree-new-branch"]',
    "feature/linked",
  );
  await fillField(browser, '[data-testid="worktree-folder"]', linkedFolder);
  screenshotScreen("tools-20-worktree-form");
  await click(browser, '[data-testid="worktree-create"]');
  await waitFor("the new worktree's card", () =>
    browser.execute(
      (path) =>
        !!document.querySelector(
          `[data-testid="worktree-card"][data-path="${path}"]`,
        ),
      linkedFolder,
    ),
  );
  assert.equal(
    gitOut(linkedFolder, "rev-parse", "--abbrev-ref", "HEAD"),
    "feature/linked",
  );
  screenshotScreen("tools-21-worktree-created");
  await click(
    browser,
    `[data-testid="worktree-card"][data-path="${linkedFolder}"] [data-testid="worktree-open"]`,
  );
  await waitFor(
    "the worktree's tab",
    async () =>
      (await textOf(browser, '[data-testid="summary-path"]')) === linkedFolder,
  );

  // Back in the main repository, removing the open worktree is refused.
  await openRepository(browser, worktreeRepo);
  await click(browser, '[data-testid="worktree-manage"]');
  await click(
    browser,
    `[data-testid="worktree-card"][data-path="${linkedFolder}"] [data-testid="worktree-remove"]`,
  );
  await click(
    browser,
    '[data-testid="confirm-dialog"] [data-testid="confirm-button"]',
  );
  await waitFor("the refusal", async () =>
    (await textOf(browser, '[data-testid="worktree-error"]')) ===
    "Close this worktree's repository tab before removing it."
      ? true
      : null,
  );
  assert.equal(existsSync(linkedFolder), true);
  // The confirmation stays open and tells the refusal itself.
  assert.equal(
    await textOf(browser, '[data-testid="confirm-dialog"] [data-testid="confirm-note"]'),
    "Close this worktree's repository tab before removing it.",
  );
  screenshotScreen("tools-22-worktree-remove-refused");
  await click(
    browser,
    '[data-testid="confirm-dialog"] footer .btn:first-child',
  );

  // A dirty worktree is removed only with the checkbox ticked.
  git(env, worktreeRepo, "worktree", "add", "-q", "-b", "dirty", dirtyFolder);
  writeFileSync(join(dirtyFolder, "scratch.txt"), "unsaved\n");
  await click(
    browser,
    '[data-testid="worktree-dialog"] button[title="Refresh worktrees"]',
  );
  await click(
    browser,
    `[data-testid="worktree-card"][data-path="${dirtyFolder}"] [data-testid="worktree-remove"]`,
  );
  await waitFor("the confirmation", () =>
    browser.execute(
      () => !!document.querySelector('[data-testid="confirm-dialog"]'),
    ),
  );
  assert.equal(
    await disabled(
      browser,
      '[data-testid="confirm-dialog"] [data-testid="confirm-button"]',
    ),
    true,
  );
  screenshotScreen("tools-23-worktree-remove-dirty");
  await click(browser, '[data-testid="confirm-dialog"] input[type="checkbox"]');
  await click(
    browser,
    '[data-testid="confirm-dialog"] [data-testid="confirm-button"]',
  );
  await waitFor("the dirty worktree removed", () => !existsSync(dirtyFolder));
  // git removes the folder before the dialog hears back: the screen shot
  // waits for the list without the card.
  await waitFor("the list without the dirty worktree", () =>
    browser.execute(
      (path) =>
        !document.querySelector('[data-testid="confirm-dialog"]') &&
        !document.querySelector(`[data-testid="worktree-card"][data-path="${path}"]`),
      dirtyFolder,
    ),
  );
  await whenStill(browser);
  screenshotScreen("tools-24-worktree-removed");
}, { sandboxName: "tools-e2e", failureShot: "tools-99-failure", keepSandboxOnFailure: true });
