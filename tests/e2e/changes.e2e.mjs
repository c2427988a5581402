// Staging, committing and resolving in the real program: two lines of a hunk
// staged and committed; one line unstaged and one discarded from hunks that
// hold other changes; everything discarded; selected lines of an older
// version restored from the file history's comparison; amend and undo, also
// on a root commit; a stopped merge with a diff3 conflict, a Markdown underline and a
// Latin-1 file resolved and continued. Screenshots in the light theme, and dark in German.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  binary,
  clickFound,
  clickText,
  clickWhenReady,
  contextClickWhenReady,
  fileText,
  fillField,
  git,
  initRepository,
  markElement,
  runE2E,
  screenshotScreen,
  shiftClickWhenReady,
  shownPath,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("changes", async ({ sandbox, env, session }) => {
  const lines = (...items) => items.map((item) => item + "\n").join("");

  function makeRepository(name, files) {
    const path = join(sandbox, name);
    initRepository(env, path);
    for (const [file, content] of Object.entries(files))
      writeFileSync(join(path, file), content);
    git(env, path, "add", ".");
    git(env, path, "commit", "-q", "-m", "base");
    return path;
  }

  const ten = (prefix) =>
    lines(...Array.from({ length: 10 }, (_, i) => `${prefix}${i + 1}`));

  // The working repository: a.txt gets a replaced pair and an insertion in
  // one hunk, b.txt two replacements in one hunk.
  const work = makeRepository("work repo", {
    "a.txt": ten("l"),
    "b.txt": ten("m"),
  });
  git(env, work, "commit", "-q", "--allow-empty", "-m", "second");
  writeFileSync(
    join(work, "a.txt"),
    lines("l1", "l2", "X3", "X4", "l5", "new", "l6", "l7", "l8", "l9", "l10"),
  );
  writeFileSync(
    join(work, "b.txt"),
    lines("m1", "Y2", "m3", "m4", "m5", "m6", "m7", "Y8", "m9", "m10"),
  );
  writeFileSync(join(work, "scratch.log"), "temp\n");

  // A file with an older version to restore lines from.
  const restoreRepo = makeRepository("restore-repo", {
    "r.txt": lines("one", "two", "three", "four", "five"),
  });
  writeFileSync(
    join(restoreRepo, "r.txt"),
    lines("ONE", "two", "THREE", "four", "FIVE"),
  );
  git(env, restoreRepo, "commit", "-q", "-am", "shout");

  // A repository with only its root commit.
  const rootRepo = makeRepository("root-repo", { "only.txt": "one\n" });
  writeFileSync(join(rootRepo, "only.txt"), "one\ntwo\n");
  git(env, rootRepo, "add", ".");

  // A merge stopped on two conflicts: a diff3 block whose current side holds
  // a Markdown underline, and a Latin-1 file.
  const mergeRepo = makeRepository("merge-repo", {
    "doc.md": lines("Title", "=====", "", "body"),
    "latin.txt": Buffer.from("caf\xe9 base\n", "latin1"),
  });
  git(env, mergeRepo, "config", "merge.conflictStyle", "diff3");
  git(env, mergeRepo, "checkout", "-q", "-b", "other");
  writeFileSync(join(mergeRepo, "doc.md"), lines("Title", "=====", "", "theirs"));
  writeFileSync(
    join(mergeRepo, "latin.txt"),
    Buffer.from("caf\xe9 theirs\n", "latin1"),
  );
  git(env, mergeRepo, "commit", "-q", "-am", "theirs");
  git(env, mergeRepo, "checkout", "-q", "main");
  writeFileSync(
    join(mergeRepo, "doc.md"),
    lines("Title", "=====", "", "ours", "======="),
  );
  writeFileSync(
    join(mergeRepo, "latin.txt"),
    Buffer.from("caf\xe9 ours\n", "latin1"),
  );
  git(env, mergeRepo, "commit", "-q", "-am", "ours");
  assert.throws(() => git(env, mergeRepo, "merge", "-q", "other"));

  const handOver = (path) =>
    new Promise((done) => {
      const later = spawn(binary, [path], {
        env,
        cwd: sandbox,
        stdio: "inherit",
      });
      later.on("exit", (code) => done(code));
    });

  let browser;

  const click = (selector, index = 0) =>
    index === 0
      ? clickWhenReady(browser, selector)
      : clickFound(
          browser,
          `${selector} number ${index}`,
          (selector, index) => document.querySelectorAll(selector)[index],
          selector,
          index,
        );

  // Clicks a patch line's checkbox by the line's text, Shift held when asked.
  const clickLine = async (text, shift = false) => {
    let box = null;
    await waitFor(`the patch line ${text}`, async () => {
      box = await markElement(
        browser,
        (text) =>
          [...document.querySelectorAll('[data-testid="patch-line"]')]
            .find((line) => line.textContent.replace(/\s+/g, "").endsWith(text))
            ?.querySelector('[data-testid="line-check"]'),
        text,
      );
      return box !== null;
    });
    return shift
      ? shiftClickWhenReady(browser, box)
      : clickWhenReady(browser, box);
  };

  const rowButton = (lane, path, button) =>
    click(
      `[data-testid="change-row"][data-lane="${lane}"][data-path="${path}"] [data-testid="${button}"]`,
    );

  const idle = () =>
    waitFor("the operation to end", () =>
      browser.execute(
        () => document.querySelector('[data-testid="changes-busy"]') === null,
      ),
    );

  const confirmDialog = async (title) => {
    await waitFor(`the confirmation "${title}"`, () =>
      browser.execute(
        (title) =>
          [
            ...document.querySelectorAll('[role="dialog"], [role="alertdialog"]'),
          ].some((dialog) => dialog.textContent.includes(title)),
        title,
      ),
    );
  };

  const pressConfirm = (label) =>
    clickFound(
      browser,
      `the confirmation's ${label}`,
      (label) => {
        // The confirmation is the dialog opened last, above the others.
        const dialog = [
          ...document.querySelectorAll('[role="dialog"], [role="alertdialog"]'),
        ].at(-1);
        return [...(dialog?.querySelectorAll("button") ?? [])].findLast(
          (item) => item.textContent.trim() === label,
        );
      },
      label,
    );

  const setMessage = (text) =>
    fillField(browser, '[data-testid="commit-message"]', text);

  // An element's text with its runs of white space made single blanks.
  const text = async (selector) =>
    (await textOf(browser, selector))?.replace(/\s+/g, " ") ?? null;

  browser = await session([work]);
  await waitForMainWindow(browser);
  await waitFor(
    "the work repository",
    async () => (await shownPath(browser)) === work,
  );
  await waitFor("three unstaged rows", () =>
    browser.execute(
      () =>
        document.querySelectorAll(
          '[data-testid="change-row"][data-lane="unstaged"]',
        ).length === 3,
    ),
  );
  screenshotScreen("20-changes-panel");

  // Stage two lines of a hunk (its two deletions) and commit them.
  await rowButton("unstaged", "a.txt", "row-details");
  await waitFor("the patch dialog", () =>
    browser.execute(
      () => document.querySelectorAll('[data-testid="patch-line"]').length > 0,
    ),
  );
  await clickLine("-l3");
  await clickLine("-l4", true);
  assert.equal(
    await text('[data-testid="patch-selected-count"]'),
    "2 lines selected",
  );
  screenshotScreen("21-patch-two-lines-selected");
  await click('[data-testid="lines-apply"]');
  await waitFor("the staged pair", () =>
    git(env, work, "diff", "--cached", "--", "a.txt").includes("-l4"),
  );
  const staged = git(env, work, "diff", "--cached", "--", "a.txt");
  assert.match(staged, /-l3\n-l4\n/);
  assert.doesNotMatch(staged, /X3|X4|new/);
  // The dialog stays open on what is left.
  await waitFor("the refreshed patch", () =>
    browser.execute(() => {
      const texts = [
        ...document.querySelectorAll('[data-testid="patch-line"]'),
      ].map((line) => line.textContent.replace(/\s+/g, ""));
      return texts.length > 0 && !texts.some((text) => text.endsWith("-l3"));
    }),
  );
  await click('[data-testid="patch-close"]');
  await setMessage("Drop lines 3 and 4");
  await waitFor("the commit button", () =>
    browser.execute(
      () => !document.querySelector('[data-testid="commit-submit"]').disabled,
    ),
  );
  await click('[data-testid="commit-submit"]');
  await waitFor(
    "the commit",
    () =>
      git(env, work, "log", "-1", "--format=%s").trim() ===
      "Drop lines 3 and 4",
  );
  assert.equal(
    git(env, work, "show", "HEAD:a.txt"),
    ten("l").replace("l3\nl4\n", ""),
  );
  await waitFor("the emptied message", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="commit-message"]').value === "",
    ),
  );

  // Unstage one line of a staged hunk that holds other changes.
  await idle();
  await rowButton("unstaged", "a.txt", "row-stage");
  await waitFor("a.txt staged", () =>
    git(env, work, "diff", "--cached", "--name-only").includes("a.txt"),
  );
  await idle();
  await rowButton("staged", "a.txt", "row-details");
  await waitFor("the staged patch", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="patch-scope"]')?.textContent ===
          "Staged changes" &&
        document.querySelectorAll('[data-testid="patch-line"]').length > 0,
    ),
  );
  await clickLine("+new");
  assert.equal(await text('[data-testid="lines-apply"]'), "1 line to unstage");
  await click('[data-testid="lines-apply"]');
  await waitFor(
    "the unstaged line",
    () => !git(env, work, "diff", "--cached").includes("+new"),
  );
  assert.match(
    git(env, work, "diff", "--cached", "--", "a.txt"),
    /\+X3\n\+X4\n/,
  );
  assert.match(git(env, work, "diff", "--", "a.txt"), /\+new/);
  await idle();
  await click('[data-testid="patch-close"]');

  // Discard one line of a hunk that holds another change: the pair at m8.
  await rowButton("unstaged", "b.txt", "row-details");
  await waitFor("the b.txt patch", () =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid="patch-line"]')].some(
        (line) => line.textContent.replace(/\s+/g, "").endsWith("+Y8"),
      ),
    ),
  );
  await clickLine("-m8");
  await clickLine("+Y8", true);
  await click('[data-testid="lines-discard"]');
  await confirmDialog("Discard selected lines?");
  screenshotScreen("22-discard-lines-confirmation");
  // Cancelling changes nothing on disk.
  await pressConfirm("Cancel");
  assert.match(readFileSync(join(work, "b.txt"), "utf8"), /Y8/);
  await click('[data-testid="lines-discard"]');
  await confirmDialog("Discard selected lines?");
  await pressConfirm("Discard");
  await waitFor(
    "the discarded line",
    () => {
      const text = fileText(join(work, "b.txt"));
      return text !== "" && !text.includes("Y8");
    },
  );
  assert.equal(
    readFileSync(join(work, "b.txt"), "utf8"),
    lines("m1", "Y2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"),
  );
  await idle();
  await click('[data-testid="patch-close"]');

  // Amend the last commit with a new message.
  await waitFor("the amend switch", () =>
    browser.execute(
      () => document.querySelector('[data-testid="amend-toggle"]') !== null,
    ),
  );
  const before = git(env, work, "rev-list", "--count", "HEAD").trim();
  await click('[data-testid="amend-toggle"]');
  await waitFor("the last message in the editor", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="commit-message"]').value ===
        "Drop lines 3 and 4",
    ),
  );
  assert.equal(await text('[data-testid="commit-submit"]'), "Amend");
  await setMessage("Replace lines 3 and 4");
  screenshotScreen("23-amend-mode");
  await click('[data-testid="commit-submit"]');
  await waitFor(
    "the amended commit",
    () =>
      git(env, work, "log", "-1", "--format=%s").trim() ===
      "Replace lines 3 and 4",
  );
  assert.equal(git(env, work, "rev-list", "--count", "HEAD").trim(), before);
  assert.match(git(env, work, "show", "HEAD:a.txt"), /X4/);

  // Undo it: the commit goes, its changes stay staged.
  await idle();
  await click('[data-testid="undo-commit"]');
  await confirmDialog("Undo last commit?");
  screenshotScreen("24-undo-confirmation");
  await pressConfirm("Undo commit");
  await waitFor(
    "the undone commit",
    () => git(env, work, "log", "-1", "--format=%s").trim() === "second",
  );
  assert.match(git(env, work, "diff", "--cached", "--", "a.txt"), /\+X3/);

  // Discard all, the untracked file too; the tree ends clean.
  await idle();
  await click('[data-testid="discard-all"]');
  await confirmDialog("Discard changes in 3 files?");
  screenshotScreen("25-discard-all-confirmation");
  await pressConfirm("Discard");
  await waitFor("the clean tree", () =>
    browser.execute(
      () => document.querySelector('[data-testid="changes-clean"]') !== null,
    ),
  );
  assert.equal(git(env, work, "status", "--porcelain"), "");
  screenshotScreen("26-clean-tree");

  // Lines of an older version restored into the working file, from the
  // file history's comparison with the working tree: a selected pair
  // replaces a line, a green line alone is inserted, a red one removed.
  assert.equal(await handOver(restoreRepo), 0);
  await waitFor(
    "the restore repository",
    async () => (await shownPath(browser)) === restoreRepo,
  );
  await contextClickWhenReady(
    browser,
    '[data-testid="explorer-row"][data-path="r.txt"]',
  );
  await click('[data-testid="explorer-menu-history"]');
  await waitFor("both versions in the file history", () =>
    browser.execute(
      () =>
        document.querySelectorAll('[data-testid="file-history-entry"]')
          .length === 2,
    ),
  );
  await click('[data-testid="file-history-diff"]', 1);
  await waitFor("the comparison with the working tree", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="restore-lines"]')?.disabled ===
        false,
    ),
  );
  screenshotScreen("36-compare-working-tree");
  await click('[data-testid="restore-lines"]');
  await waitFor("the restore dialog", () =>
    browser.execute(
      () =>
        document.querySelectorAll('[data-testid="line-check"]').length === 6,
    ),
  );
  assert.match(await text('[data-testid="patch-scope"]'), /^Restore from /);
  for (const line of ["-ONE", "+one", "+three", "-FIVE"])
    await clickLine(line);
  assert.equal(
    await text('[data-testid="patch-selected-count"]'),
    "4 lines selected",
  );
  screenshotScreen("37-restore-lines-selected");
  await clickText(
    browser,
    '[data-testid="line-patch-dialog"] footer button',
    "Restore selected",
  );
  await waitFor("the restored lines", () => {
    const text = fileText(join(restoreRepo, "r.txt"));
    return text !== "" && text !== lines("ONE", "two", "THREE", "four", "FIVE");
  });
  assert.equal(
    readFileSync(join(restoreRepo, "r.txt"), "utf8"),
    lines("one", "two", "THREE", "three", "four"),
  );
  assert.deepEqual(
    git(env, restoreRepo, "diff", "--", "r.txt")
      .split("\n")
      .filter((line) => /^[-+](?![-+]{2} )/.test(line)),
    ["-ONE", "+one", "+three", "-FIVE"],
  );
  // Nothing is staged by a restore.
  assert.equal(git(env, restoreRepo, "diff", "--cached"), "");
  // The dialog shows what is still different; closing it returns to the
  // comparison.
  await waitFor("the reloaded restore patch", () =>
    browser.execute(
      () =>
        document.querySelectorAll('[data-testid="line-check"]').length === 2 &&
        document.querySelector('[data-testid="changes-busy"]') === null,
    ),
  );
  screenshotScreen("38-restore-lines-done");
  await click('[data-testid="patch-close"]');
  await waitFor("the comparison again", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="line-patch-dialog"]') === null &&
        document.querySelector('[data-testid="compare-dialog"]') !== null,
    ),
  );
  await click('[data-testid="compare-close"]');

  // Amend and undo on a root commit.
  assert.equal(await handOver(rootRepo), 0);
  await waitFor(
    "the root repository",
    async () => (await shownPath(browser)) === rootRepo,
  );
  await waitFor("the amend switch", () =>
    browser.execute(
      () => document.querySelector('[data-testid="amend-toggle"]') !== null,
    ),
  );
  await click('[data-testid="amend-toggle"]');
  await waitFor("the root message", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="commit-message"]').value ===
        "base",
    ),
  );
  await setMessage("Root, amended");
  await click('[data-testid="commit-submit"]');
  await waitFor(
    "the amended root",
    () => git(env, rootRepo, "log", "--format=%s").trim() === "Root, amended",
  );
  assert.equal(git(env, rootRepo, "show", "HEAD:only.txt"), "one\ntwo\n");
  await idle();
  await click('[data-testid="undo-commit"]');
  await confirmDialog("Undo last commit?");
  await pressConfirm("Undo commit");
  // The backend refuses to undo a root commit; the toast says so and
  // nothing changes.
  await waitFor("the refusal", async () =>
    (await text('[data-testid="error-toast"]'))?.includes(
      "This is the first commit; there is nothing to undo to.",
    ),
  );
  assert.equal(
    git(env, rootRepo, "log", "--format=%s").trim(),
    "Root, amended",
  );
  assert.equal(git(env, rootRepo, "status", "--porcelain"), "");
  screenshotScreen("27-root-commit-undo-refused");

  // The stopped merge: resolve both files, then continue.
  assert.equal(await handOver(mergeRepo), 0);
  await waitFor("the merge banner", async () =>
    (await text('[data-testid="merge-banner"]'))?.includes(
      "2 files with conflicts",
    ),
  );
  screenshotScreen("28-merge-banner");
  await click('[data-testid="merge-resolve"]');
  await waitFor("the resolver on doc.md", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="resolve-target"]')
          ?.textContent === "doc.md" &&
        document.querySelectorAll('[data-testid="decision-row"]').length === 1,
    ),
  );
  screenshotScreen("29-resolver-open");
  await click('[data-testid="accept-both"]');
  await waitFor("the both menu", () =>
    browser.execute(
      () => document.querySelector('[data-testid="both-menu"]') !== null,
    ),
  );
  await click('[data-testid="both-menu"] button');
  assert.equal(
    await text('[data-testid="resolve-status"]'),
    "All conflicts resolved",
  );
  screenshotScreen("30-resolver-decided");
  await click('[data-testid="prepare-file"]');
  await waitFor("the Latin-1 file offered as sides", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="resolve-target"]')
          ?.textContent === "latin.txt" &&
        document.querySelector('[data-testid="side-ours"]') !== null,
    ),
  );
  await click('[data-testid="side-ours"]');
  screenshotScreen("31-resolver-binary");
  await click('[data-testid="prepare-file"]');
  await waitFor(
    "two prepared",
    async () =>
      (await text('[data-testid="resolve-apply"]')) ===
      "2 prepared resolutions to apply",
  );
  await click('[data-testid="resolve-apply"]');
  await waitFor("the ready banner", () =>
    browser.execute(
      () =>
        document.querySelector('[data-testid="merge-banner"]')?.dataset
          .ready === "true" &&
        document.querySelector('[data-testid="resolve-dialog"]') === null,
    ),
  );
  assert.equal(
    readFileSync(join(mergeRepo, "doc.md"), "utf8"),
    lines("Title", "=====", "", "ours", "=======", "theirs"),
  );
  assert.deepEqual(
    readFileSync(join(mergeRepo, "latin.txt")),
    Buffer.from("caf\xe9 ours\n", "latin1"),
  );
  screenshotScreen("32-merge-ready");
  await click('[data-testid="merge-continue"]');
  await waitFor(
    "the merge commit",
    () =>
      git(env, mergeRepo, "log", "-1", "--format=%P").trim().split(" ")
        .length === 2,
  );
  await waitFor("the banner gone", () =>
    browser.execute(
      () => document.querySelector('[data-testid="merge-banner"]') === null,
    ),
  );

  // German and the dark theme, after a restart.
  await browser.execute(() => {
    localStorage.setItem("pelvark.language.v1", "de");
    localStorage.setItem("pelvark.theme.v1", "dark");
  });
  await browser.deleteSession();
  git(env, mergeRepo, "reset", "-q", "--hard", "HEAD~1");
  assert.throws(() => git(env, mergeRepo, "merge", "-q", "other"));
  writeFileSync(join(mergeRepo, "extra.txt"), "x\n");
  browser = await session([mergeRepo]);
  await waitForMainWindow(browser);
  await waitFor("the German banner", async () =>
    (await text('[data-testid="merge-banner"]'))?.includes(
      "2 Dateien mit Konflikten",
    ),
  );
  screenshotScreen("33-german-dark-changes");
  await click('[data-testid="merge-resolve"]');
  await waitFor("the German resolver", () =>
    browser.execute(() =>
      document
        .querySelector('[data-testid="resolve-dialog"]')
        ?.textContent.includes("Konflikte lösen"),
    ),
  );
  await waitFor("the German resolver's first file", () =>
    browser.execute(
      () =>
        document.querySelectorAll('[data-testid="decision-row"]').length ===
          1 && document.querySelector('[data-testid="changes-busy"]') === null,
    ),
  );
  screenshotScreen("34-german-dark-resolver");
  // Abort asks first; cancelling keeps the merge.
  await click('[data-testid="resolve-close"]');
  await click('[data-testid="merge-abort"]');
  await confirmDialog("Merge abbrechen?");
  screenshotScreen("35-german-abort-confirmation");
  await pressConfirm("Zurück");
  assert.equal(
    git(env, mergeRepo, "rev-parse", "-q", "--verify", "MERGE_HEAD").length > 0,
    true,
  );
  await click('[data-testid="merge-abort"]');
  await confirmDialog("Merge abbrechen?");
  await pressConfirm("Merge abbrechen");
  await waitFor("the aborted merge", () => {
    try {
      git(env, mergeRepo, "rev-parse", "-q", "--verify", "MERGE_HEAD");
      return false;
    } catch {
      return true;
    }
  });
  console.log("changes end to end: all flows passed");
}, { failureShot: "29-changes-failure" });
