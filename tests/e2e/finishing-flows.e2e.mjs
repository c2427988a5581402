// Four finishing touches in one program start: the conflict resolver opens a
// 3,000-line file at its one conflict (line 2,900) and its arrows lead back
// to it; a branch name with a space is refused at its field with the typed
// name kept, as is a name git itself refuses; undoing a merge commit asks
// with the merge's own warning; a stash's age moves from seconds to minutes
// while shown, with nobody touching anything. English, then German.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  exists,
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

await runE2E("finishing-flows", async ({ sandbox, env, session }) => {
  const numbered = (count, change = new Map()) =>
    Array.from(
      { length: count },
      (_, i) => change.get(i + 1) ?? `line ${i + 1}`,
    ).join("\n") + "\n";
  const commitAll = (path, message, extra = {}) => {
    git(env, path, "add", ".");
    git({ ...env, ...extra }, path, "commit", "-q", "-m", message);
  };

  // A merge stopped on one conflict, at line 2,900 of 3,000.
  const conflicted = initRepository(env, join(sandbox, "long-file"));
  writeFileSync(join(conflicted, "big.txt"), numbered(3000));
  commitAll(conflicted, "base");
  git(env, conflicted, "checkout", "-q", "-b", "other");
  writeFileSync(
    join(conflicted, "big.txt"),
    numbered(3000, new Map([[2900, "line 2900 from other"]])),
  );
  commitAll(conflicted, "other side");
  git(env, conflicted, "checkout", "-q", "main");
  writeFileSync(
    join(conflicted, "big.txt"),
    numbered(3000, new Map([[2900, "line 2900 from main"]])),
  );
  commitAll(conflicted, "main side");
  try {
    git(env, conflicted, "merge", "-q", "other");
  } catch {
    // Stops on the conflict, as meant.
  }

  // HEAD a merge commit; a branch "side" to collide with.
  const merged = initRepository(env, join(sandbox, "merged"));
  writeFileSync(join(merged, "a.txt"), "a\n");
  commitAll(merged, "base");
  git(env, merged, "checkout", "-q", "-b", "side");
  writeFileSync(join(merged, "b.txt"), "b\n");
  commitAll(merged, "side work");
  git(env, merged, "checkout", "-q", "main");
  git(env, merged, "merge", "-q", "--no-ff", "-m", "Merge side", "side");
  const mergeHead = git(env, merged, "rev-parse", "HEAD").trim();

  const browser = await session([conflicted]);
  await waitForMainWindow(browser);
  const click = (selector) => clickWhenReady(browser, selector);
  const shown = async (selector) => {
    await browser.$(selector).waitForDisplayed({ timeout: 30000 });
  };

  // --- The resolver opens at the conflict.
  await shown('[data-testid="merge-resolve"]');
  await click('[data-testid="merge-resolve"]');
  await shown('[data-testid="resolve-dialog"]');
  // The decision row of the one conflict is drawn and inside the list's view.
  const decisionInView = () =>
    browser.execute(() => {
      const list = document.querySelector(
        '[data-testid="resolve-dialog"] [role="listbox"]',
      );
      const row = document.querySelector(
        '[data-testid="decision-row"][data-conflict="0"]',
      );
      if (!list || !row) return false;
      const outer = list.getBoundingClientRect();
      const inner = row.getBoundingClientRect();
      return inner.top >= outer.top && inner.bottom <= outer.bottom;
    });
  await waitFor("the conflict at line 2,900 in view", decisionInView, 20000);
  assert.equal(
    await textOf(browser, '[data-testid="conflict-nav"]'),
    "Conflict 1 of 1",
  );
  // The preview shows the pending conflict too, not the file's first lines.
  assert.ok(
    await browser.execute(() =>
      [
        ...document.querySelectorAll(
          '[data-testid="resolve-preview"] .pending',
        ),
      ].some((line) => line.textContent.includes("Conflict 1 unresolved")),
    ),
    "the pending line is in the preview's view",
  );
  await whenStill(browser);
  screenshotScreen("finishing-flows-01-resolver-at-conflict");

  // Scrolled away to the top, the arrow brings the single conflict back.
  await browser.execute(() => {
    const list = document.querySelector(
      '[data-testid="resolve-dialog"] [role="listbox"]',
    );
    list.scrollTop = 0;
    list.dispatchEvent(new Event("scroll"));
  });
  await waitFor("the list at its top", async () => !(await decisionInView()));
  assert.equal(
    await browser.$('[data-testid="conflict-previous"]').isEnabled(),
    true,
  );
  await click('[data-testid="conflict-next"]');
  await waitFor("the conflict back in view", decisionInView, 10000);
  screenshotScreen("finishing-flows-02-resolver-arrow-back");
  await click('[data-testid="resolve-close"]');
  await browser
    .$('[data-testid="resolve-dialog"]')
    .waitForDisplayed({ reverse: true, timeout: 10000 });

  // A stash made 70 seconds ago, seen in the next repository.
  writeFileSync(join(merged, "a.txt"), "a\nstashed\n");
  const made = Math.floor(Date.now() / 1000) - 70;
  git(
    { ...env, GIT_COMMITTER_DATE: `${made} +0000` },
    merged,
    "stash",
    "push",
    "-q",
    "-m",
    "half done",
  );
  await openInRunningProgram(browser, env, sandbox, merged);

  // --- The stash's age moves on by itself.
  const folded = await browser.execute(
    () =>
      document.querySelector('[data-testid="section-stash"]')?.dataset.folded,
  );
  if (folded === "true") await click("#section-stash-title");
  await shown('[data-testid="stash-age"]');
  const ageNow = async () =>
    (await textOf(browser, '[data-testid="stash-age"]'))?.replace(/^-\s*/, "");
  const first = await ageNow();
  assert.match(first, /^\d+ seconds ago$/, "the age counts seconds at first");
  const seconds = new Set([first]);
  const minutes = await waitFor(
    "the age to turn into minutes",
    async () => {
      const age = await ageNow();
      if (/seconds ago$/.test(age)) seconds.add(age);
      return /^\d+ minutes? ago$/.test(age) ? age : null;
    },
    40000,
  );
  assert.equal(minutes, "2 minutes ago");
  assert.ok(seconds.size > 1, `the seconds moved on: ${[...seconds]}`);
  screenshotScreen("finishing-flows-03-stash-age-minutes");

  // --- Branch names refused at the field, the typed name kept.
  const field = '[data-testid="branch-create-name"]';
  const fieldError = '[data-testid="branch-create-error"]';
  async function refusedAtField(name, message, shot) {
    if (!(await exists(browser, field))) {
      await click('[data-testid="branch-create"]');
      await shown(field);
    }
    await fillField(browser, field, name);
    await browser.keys("Enter");
    await waitFor(`the reason for "${name}"`, async () =>
      (await textOf(browser, fieldError))?.includes(message),
    );
    assert.equal(await browser.$(field).getValue(), name);
    screenshotScreen(shot);
  }
  await refusedAtField(
    "my branch",
    "A branch name cannot contain spaces. Use “-” instead.",
    "finishing-flows-04-branch-space-refused",
  );
  // A name only git can refuse (it exists already): at the field too.
  await refusedAtField(
    "side",
    "already exists",
    "finishing-flows-05-branch-git-refusal-at-field",
  );
  assert.equal(
    await exists(browser, '[data-testid="error-toast"]'),
    false,
    "no toast",
  );
  assert.equal(
    git(env, merged, "branch", "--list", "my*").trim(),
    "",
    "nothing was created",
  );
  await browser.keys("Escape");

  // --- Undo of a merge commit: its own warning, and nothing undone on Cancel.
  async function undoConfirmation(title, says, shot) {
    await click('[data-testid="undo-commit"]');
    await shown('[data-testid="confirm-dialog"]');
    const text = await textOf(browser, '[data-testid="confirm-dialog"]');
    assert.ok(text.includes(title), text);
    assert.ok(text.includes(says), text);
    await whenStill(browser);
    screenshotScreen(shot);
    await browser.keys("Escape");
    await browser
      .$('[data-testid="confirm-dialog"]')
      .waitForDisplayed({ reverse: true, timeout: 10000 });
    assert.equal(git(env, merged, "rev-parse", "HEAD").trim(), mergeHead);
  }
  await undoConfirmation(
    "Undo merge commit?",
    "committing them again records an ordinary commit: the branch is no longer merged",
    "finishing-flows-06-undo-merge-english",
  );

  // --- German, chosen in the settings.
  await click('[data-testid="settings-button"]');
  await shown('[data-testid="settings-view"]');
  // Saving waits for the AI keys the dialog reads on opening: their field
  // is enabled once they are in.
  await click('[data-testid="settings-page-ai"]');
  await waitFor("the AI keys loaded", () =>
    browser.$('[data-testid="ai-key-openai"]').isEnabled(),
  );
  await click('[data-testid="settings-page-general"]');
  await click('[data-testid="settings-language-de"]');
  await click('[data-testid="settings-save"]');
  await browser
    .$('[data-testid="settings-view"]')
    .waitForDisplayed({ reverse: true, timeout: 10000 });
  await waitFor("the page in German", () =>
    browser.execute(() => document.documentElement.lang === "de"),
  );
  assert.equal(await ageNow(), "vor 2 Minuten");
  await refusedAtField(
    "mein branch",
    "Ein Branch-Name darf keine Leerzeichen enthalten. Verwende stattdessen „-“.",
    "finishing-flows-07-branch-space-refused-german",
  );
  await browser.keys("Escape");
  await undoConfirmation(
    "Merge-Commit rückgängig machen?",
    "Der Branch ist dann nicht mehr gemergt.",
    "finishing-flows-08-undo-merge-german",
  );
});
