// A stash made beside old ones counts its age from the moment it is made
// and moves on while shown: the stash list's watch follows the list, not
// the rows it had when first drawn (days-old stashes alone let the clock
// sleep for an hour).
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  fillField,
  git,
  initRepository,
  runE2E,
  screenshotScreen,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("stash-ages", async ({ sandbox, env, session }) => {
  const work = initRepository(env, join(sandbox, "stashes"));
  writeFileSync(join(work, "a.txt"), "a\n");
  git(env, work, "add", ".");
  git(env, work, "commit", "-q", "-m", "base");
  writeFileSync(join(work, "a.txt"), "a\nold\n");
  const daysAgo = Math.floor(Date.now() / 1000) - 3 * 86_400;
  git(
    { ...env, GIT_COMMITTER_DATE: `${daysAgo} +0000` },
    work,
    "stash",
    "push",
    "-q",
    "-m",
    "old work",
  );

  const browser = await session([work]);
  await waitForMainWindow(browser);
  const click = (selector) => clickWhenReady(browser, selector);
  const row = (selector) =>
    `[data-testid="stash-row"][data-selector="${selector}"] [data-testid="stash-age"]`;
  const ageOf = async (selector) =>
    (await textOf(browser, row(selector)))?.replace(/^-\s*/, "") ?? "";

  const folded = await browser.execute(
    () =>
      document.querySelector('[data-testid="section-stash"]')?.dataset.folded,
  );
  if (folded === "true") await click("#section-stash-title");
  await waitFor("the old stash's age", async () =>
    /^3 days ago$/.test(await ageOf("stash@{0}")),
  );

  // A change to stash, then the stash made through the panel.
  writeFileSync(join(work, "a.txt"), "a\nnew\n");
  await click('[data-testid="stash-create"]');
  await waitFor("changes to stash", () =>
    browser.$('[data-testid="stash-save"]').isEnabled(),
  );
  await fillField(browser, '[data-testid="stash-message"]', "new work");
  await click('[data-testid="stash-save"]');
  await waitFor("the new stash listed", () =>
    git(env, work, "stash", "list").includes("new work"),
  );
  const first = await waitFor("the new stash's row", async () => {
    const age = await ageOf("stash@{0}");
    return /seconds? ago$/.test(age) ? age : null;
  });
  assert.match(first, /^\d+ seconds? ago$/, "never in the future");
  const later = await waitFor(
    "the new stash's age to move on",
    async () => {
      const age = await ageOf("stash@{0}");
      const seconds = Number(/^(\d+) seconds ago$/.exec(age)?.[1] ?? -1);
      return seconds >= Number(/^\d+/.exec(first)[0]) + 3 ? age : null;
    },
    15000,
  );
  assert.equal(await ageOf("stash@{1}"), "3 days ago");
  console.log(`the new stash reads "${later}"`);
  screenshotScreen("stash-ages-01-new-beside-old");
});
