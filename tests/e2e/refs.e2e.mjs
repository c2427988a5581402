// Tags, stashes, commit notes and the guided bisect in the real program: an
// annotated tag is created, pushed to the bare remote and deleted after
// confirming; changes are stashed with and without untracked files, then
// applied, popped and dropped, and a stash pushed from the command line
// between listing and dropping survives; a note is saved and pushed, then
// fetched in a second clone where the history shows it; a bisect from a good
// tag to HEAD finds the planted commit and "Finish bisect" returns to the
// branch.
import assert from "node:assert/strict";
import { existsSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  asAda,
  clickWhenReady,
  commitFile,
  contextClickWhenReady,
  exists,
  fillField,
  git,
  remoteAndClone,
  runE2E,
  screenshotScreen,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("refs", async ({ sandbox, env, session, windowManager }) => {
  const commit = (...args) => commitFile(env, ...args);

  // Eight commits; the fifth plants the bug. v1.0 marks the first.
  const { remote, clone: work } = remoteAndClone(env, sandbox, "work");
  for (const config of [["user.name", "Ada Lovelace"], ["user.email", "ada@example.com"]])
    git(env, work, "config", ...config);
  commit(work, "app.txt", "ok 1\n", "step 1");
  git(env, work, "tag", "v1.0");
  for (let step = 2; step <= 8; step++) {
    const text = step >= 5 ? `BUG ${step}\n` : `ok ${step}\n`;
    commit(work, "app.txt", text, step === 5 ? "planted bug" : `step ${step}`);
  }
  git(env, work, "push", "-q", "origin", "main", "v1.0");
  const second = join(sandbox, "second");
  git(env, sandbox, "clone", "-q", remote, second);

  const click = clickWhenReady;
  const fill = fillField;
  const idle = (browser) =>
    waitFor("the operation to end", () =>
      browser.execute(
        () =>
          !document.querySelector('[data-testid="busy-notice"]') &&
          !document.querySelector(
            '[data-testid="repository-toolbar"] .animate-spin',
          ),
      ),
    );
  const count = (browser, selector) =>
    browser.execute(
      (selector) => document.querySelectorAll(selector).length,
      selector,
    );
  const unfold = async (browser, id) => {
    if (
      (await browser.execute(
        (id) =>
          document.querySelector(`[data-testid="section-${id}"]`)?.dataset
            .folded,
        id,
      )) === "true"
    )
      await click(browser, `#section-${id}-title`);
  };
  // A button of a history row, such as its note button.
  const clickInRow = (browser, hash, button) =>
    clickWhenReady(
      browser,
      `[data-testid="commit-row"][data-hash="${hash}"] [data-testid="${button}"]`,
    );
  const confirmTitle = (browser) =>
    textOf(browser, '[data-testid="confirm-dialog"] h2');
  const stashList = () =>
    git(env, work, "stash", "list", "--format=%gd %s").trim();
  const toast = (browser) =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="error-toast"]')?.textContent ?? "",
    );

  await windowManager();

  let browser;
  browser = await session([work]);
  await waitForMainWindow(browser);
  await waitFor("the history", () =>
    exists(browser, '[data-testid="commit-row"]'),
  );

  // Tags: create an annotated tag, push it, delete it after confirming.
  await click(browser, '[data-testid="tag-create"]');
  await waitFor("the tag form", () => exists(browser, '[data-testid="tag-name"]'));
  await fill(browser, '[data-testid="tag-name"]', " v2.0 ");
  await fill(browser, '[data-testid="tag-message"]', "Release two");
  screenshotScreen("70-tag-form");
  await click(browser, '[data-testid="tag-create-submit"]');
  await waitFor("the new tag", () =>
    exists(browser, '[data-testid="tag-row"][data-tag="v2.0"]'),
  );
  assert.equal(git(env, work, "cat-file", "-t", "v2.0").trim(), "tag");
  // A tag's menu, by one right-click on its row; while an operation runs
  // its entries wait, disabled.
  const openTagMenu = async (name) => {
    await contextClickWhenReady(
      browser,
      `[data-testid="tag-row"][data-tag="${name}"]`,
    );
    await waitFor("the tag menu", () =>
      exists(browser, '[data-testid="tag-menu"]'),
    );
  };
  await openTagMenu("v2.0");
  screenshotScreen("71-tag-menu");
  await click(browser, '[data-testid="tag-push"]');
  await waitFor("the tag on the remote", () =>
    git(env, remote, "tag", "--list").includes("v2.0"),
  );
  await idle(browser);
  await openTagMenu("v2.0");
  await click(browser, '[data-testid="tag-delete"]');
  await waitFor("the confirmation", () =>
    exists(browser, '[data-testid="confirm-dialog"]'),
  );
  assert.equal(await confirmTitle(browser), "Delete tag v2.0?");
  await browser.keys(["Escape"]);
  await sleep(300);
  assert.ok(git(env, work, "tag", "--list").includes("v2.0"), "kept on cancel");
  await openTagMenu("v2.0");
  await click(browser, '[data-testid="tag-delete"]');
  await waitFor("the confirmation", () =>
    exists(browser, '[data-testid="confirm-dialog"]'),
  );
  // The note says what is kept: a plain line, not inside the warning box.
  assert.equal(
    await browser.execute(
      () =>
        getComputedStyle(document.querySelector('[data-testid="confirm-note"]'))
          .borderTopWidth,
    ),
    "0px",
  );
  screenshotScreen("72-tag-delete-confirm");
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor("the tag gone", async () =>
    !(await exists(browser, '[data-testid="tag-row"][data-tag="v2.0"]')),
  );
  assert.ok(!git(env, work, "tag", "--list").includes("v2.0"));
  assert.ok(git(env, remote, "tag", "--list").includes("v2.0"), "remote kept");

  // Stashes: one with untracked files, one without.
  writeFileSync(join(work, "app.txt"), "BUG 8\nedited\n");
  writeFileSync(join(work, "new.txt"), "untracked\n");
  await click(browser, '[data-testid="toolbar-refresh"]');
  await click(browser, '[data-testid="stash-create"]');
  await waitFor("the stash row", () =>
    exists(browser, '[data-testid="stash-message"]'),
  );
  await fill(browser, '[data-testid="stash-message"]', "with untracked");
  await click(browser, '[data-testid="stash-save"]');
  await waitFor("the first stash", () => stashList().includes("with untracked"));
  assert.ok(!existsSync(join(work, "new.txt")), "untracked file stashed");
  await idle(browser);
  writeFileSync(join(work, "app.txt"), "BUG 8\nsecond edit\n");
  writeFileSync(join(work, "loose.txt"), "stays\n");
  await click(browser, '[data-testid="toolbar-refresh"]');
  await waitFor("changes to stash", () =>
    browser.execute(
      () => !document.querySelector('[data-testid="stash-save"]')?.disabled,
    ),
  );
  if (
    await browser.execute(
      () => document.querySelector('[data-testid="stash-untracked"]').checked,
    )
  )
    await click(browser, '[data-testid="stash-untracked"]');
  await fill(browser, '[data-testid="stash-message"]', "tracked only");
  await click(browser, '[data-testid="stash-save"]');
  await waitFor("the second stash", () => stashList().includes("tracked only"));
  assert.ok(existsSync(join(work, "loose.txt")), "untracked file stayed");
  await waitFor("two stash rows", async () =>
    (await count(browser, '[data-testid="stash-row"]')) === 2,
  );
  // Room for the stash list: the branch and worktree sections fold.
  await click(browser, "#section-branch-title");
  await click(browser, "#section-worktree-title");
  await sleep(300);
  screenshotScreen("73-stashes");

  // Apply the newest (kept), then pop it (gone).
  const rowButton = (selector, button) =>
    click(
      browser,
      `[data-testid="stash-row"][data-selector="${selector}"] [data-testid="stash-${button}"]`,
    );
  git(env, work, "checkout", "--", "app.txt");
  await rowButton("stash@{0}", "apply");
  await waitFor("the stash applied", () =>
    git(env, work, "diff", "--name-only").includes("app.txt"),
  );
  await idle(browser);
  assert.equal(stashList().split("\n").length, 2, "apply keeps it");
  git(env, work, "checkout", "--", "app.txt");
  await click(browser, '[data-testid="toolbar-refresh"]');
  await idle(browser);
  await rowButton("stash@{0}", "pop");
  await waitFor("the stash popped", () => stashList().split("\n").length === 1);
  await idle(browser);
  git(env, work, "checkout", "--", "app.txt");

  // A stash pushed from the command line while the user confirms moves the
  // entry they chose; dropping it is refused and drops nothing. (Pushed with
  // the dialog open, so the watcher's reload cannot swap the row first.)
  await waitFor("one stash row", async () =>
    (await count(browser, '[data-testid="stash-row"]')) === 1,
  );
  await rowButton("stash@{0}", "drop");
  await waitFor("the confirmation", () =>
    exists(browser, '[data-testid="confirm-dialog"]'),
  );
  assert.equal(await confirmTitle(browser), "Delete stash stash@{0}?");
  writeFileSync(join(work, "app.txt"), "BUG 8\noutside\n");
  git(env, work, ...asAda, "stash", "push", "-q", "-m", "from outside");
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor("the refusal", async () =>
    /has changed since it was listed/.test(await toast(browser)),
  );
  screenshotScreen("74-stash-drop-refused");
  assert.match(stashList(), /from outside/);
  assert.match(stashList(), /with untracked/);
  await idle(browser);
  await click(browser, '[data-testid="toolbar-refresh"]');
  await waitFor("two stash rows", async () =>
    (await count(browser, '[data-testid="stash-row"]')) === 2,
  );
  await rowButton("stash@{1}", "drop");
  await waitFor("the confirmation", () =>
    exists(browser, '[data-testid="confirm-dialog"]'),
  );
  await click(browser, '[data-testid="confirm-button"]');
  await waitFor("the old stash dropped", () => !stashList().includes("with untracked"));
  assert.match(stashList(), /from outside/);
  await idle(browser);
  git(env, work, "stash", "clear");
  git(env, work, "clean", "-fdq");

  // A note, saved and pushed.
  await click(browser, '[data-testid="toolbar-refresh"]');
  await idle(browser);
  const head = git(env, work, "rev-parse", "HEAD").trim();
  await clickInRow(browser, head, "add-note-button");
  await waitFor("the note dialog", () =>
    exists(browser, '[data-testid="commit-note-text"]'),
  );
  assert.ok(
    await browser.execute(
      () => document.querySelector('[data-testid="commit-note-save"]').disabled,
    ),
  );
  await fill(browser, '[data-testid="commit-note-text"]', "Reviewed by Grace");
  assert.ok(
    await browser.execute(
      () => document.querySelector('[data-testid="commit-note-push"]').disabled,
    ),
    "no sync with unsaved edits",
  );
  await click(browser, '[data-testid="commit-note-save"]');
  await waitFor("the saved status", async () =>
    /Note saved/.test(
      await textOf(browser, '[data-testid="commit-note-dialog"]'),
    ),
  );
  assert.equal(git(env, work, "notes", "show", head).trim(), "Reviewed by Grace");
  await click(browser, '[data-testid="commit-note-push"]');
  await waitFor("the pushed status", async () =>
    /Notes pushed to origin\./.test(
      await textOf(browser, '[data-testid="commit-note-dialog"]'),
    ),
  );
  screenshotScreen("75-commit-note-pushed");
  assert.match(git(env, remote, "notes", "show", head), /Reviewed by Grace/);
  await browser.keys(["Escape"]);
  await waitFor("the note dialog to close", async () =>
    !(await exists(browser, '[data-testid="commit-note-dialog"]')),
  );

  // Bisect from v1.0 to HEAD: "bad" while the file says BUG.
  await click(browser, '[data-testid="toolbar-history"]');
  await click(browser, '[data-testid="history-bisect"]');
  await waitFor("the start form", () =>
    exists(browser, '[data-testid="bisect-good"]'),
  );
  assert.equal(
    await browser.execute(
      () => document.querySelector('[data-testid="bisect-bad"]').value,
    ),
    "HEAD",
  );
  await fill(browser, '[data-testid="bisect-good"]', "v1.0");
  screenshotScreen("76-bisect-start");
  await click(browser, '[data-testid="bisect-start"]');
  // Each verdict is taken from the commit the dialog shows.
  const shownHash = () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="bisect-current"] code')
          ?.textContent ?? "",
    );
  let previous = "";
  for (let step = 0; step < 10; step++) {
    await waitFor("the next commit or the result", async () =>
      (await exists(browser, '[data-testid="bisect-result"]')) ||
      ((await shownHash()) !== "" && (await shownHash()) !== previous),
    );
    if (await exists(browser, '[data-testid="bisect-result"]')) break;
    previous = await shownHash();
    if (step === 0) {
      await waitFor("the verdicts", () =>
        browser.execute(
          () => !document.querySelector('[data-testid="bisect-good"]').disabled,
        ),
      );
      screenshotScreen("77-bisect-step");
    }
    const text = git(env, work, "show", `${previous}:app.txt`);
    await click(
      browser,
      `[data-testid="bisect-${text.includes("BUG") ? "bad" : "good"}"]`,
    );
  }
  await waitFor("the result", () =>
    exists(browser, '[data-testid="bisect-result"]'),
  );
  const result = await textOf(browser, '[data-testid="bisect-result"]');
  assert.match(result, /First bad commit found/);
  assert.match(result, /planted bug/);
  // The last verdict's refresh keeps the footer busy a moment longer.
  await waitFor("the finish button", () =>
    browser.execute(
      () => !document.querySelector('[data-testid="bisect-reset"]').disabled,
    ),
  );
  screenshotScreen("78-bisect-result");
  await click(browser, '[data-testid="bisect-reset"]');
  await waitFor("the dialog to close", async () =>
    !(await exists(browser, '[data-testid="bisect-dialog"]')),
  );
  assert.equal(
    git(env, work, "rev-parse", "--abbrev-ref", "HEAD").trim(),
    "main",
  );

  // The note, fetched in a second clone, shows in its history.
  await browser.deleteSession();
  browser = await session([second]);
  await waitForMainWindow(browser);
  await waitFor("the history", () =>
    exists(browser, '[data-testid="commit-row"]'),
  );
  await clickInRow(browser, head, "add-note-button");
  await waitFor("the note dialog", () =>
    exists(browser, '[data-testid="commit-note-fetch"]'),
  );
  await click(browser, '[data-testid="commit-note-fetch"]');
  // The note can show before the fetch is over (one fetched earlier); the
  // fetch is over once its message shows.
  await waitFor("the fetch's message", async () =>
    /Notes fetched from origin and merged\./.test(
      (await textOf(browser, '[data-testid="commit-note-dialog"]')) ?? "",
    ),
  );
  assert.equal(
    await browser.execute(
      () => document.querySelector('[data-testid="commit-note-text"]')?.value,
    ),
    "Reviewed by Grace",
    "the fetched note",
  );
  await browser.keys(["Escape"]);
  await waitFor("the note in the history", () =>
    exists(
      browser,
      `[data-testid="commit-row"][data-hash="${head}"] [data-testid="note-button"]`,
    ),
  );

  // German and dark: the panels and the note dialog.
  await browser.execute(() => {
    localStorage.setItem("pelvark.language.v1", "de");
    localStorage.setItem("pelvark.theme.v1", "light");
  });
  await browser.refresh();
  await waitForMainWindow(browser);
  await waitFor("the history", () =>
    exists(browser, '[data-testid="commit-row"]'),
  );
  await unfold(browser, "tags");
  await unfold(browser, "stash");
  await browser.execute(() => (document.documentElement.dataset.theme = "dark"));
  writeFileSync(join(second, "app.txt"), "changed\n");
  git(env, second, ...asAda, "stash", "push", "-q");
  await click(browser, '[data-testid="toolbar-refresh"]');
  await idle(browser);
  await clickInRow(browser, head, "note-button");
  await waitFor("the note dialog", () =>
    exists(browser, '[data-testid="commit-note-text"]'),
  );
  await sleep(300);
  screenshotScreen("79-refs-german-dark");
  console.log("e2e refs: all checks passed");
});
