// Ages that move on while shown, when a list gains a row: a repository
// whose one stash is three days old lets the shared clock sleep for an
// hour, and a stash made from the sidebar a few seconds after the start
// must read its age in seconds (not "in the future") and count on.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  clickWhenReady,
  exists,
  fillField,
  git,
  initRepository,
  runE2E,
  screenshotScreen,
  sleep,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

await runE2E("age-watch", async ({ sandbox, env, session }) => {
  const repo = initRepository(env, join(sandbox, "aged"));
  writeFileSync(join(repo, "a.txt"), "a\n");
  git(env, repo, "add", ".");
  git(env, repo, "commit", "-q", "-m", "base");
  writeFileSync(join(repo, "a.txt"), "a\nold\n");
  const threeDaysAgo = Math.floor(Date.now() / 1000) - 3 * 24 * 3600;
  git(
    { ...env, GIT_COMMITTER_DATE: `${threeDaysAgo} +0000` },
    repo,
    "stash",
    "push",
    "-q",
    "-m",
    "old work",
  );
  writeFileSync(join(repo, "a.txt"), "a\nnew\n");

  const browser = await session([repo]);
  await waitForMainWindow(browser);
  const folded = await browser.execute(
    () =>
      document.querySelector('[data-testid="section-stash"]')?.dataset.folded,
  );
  if (folded === "true") await clickWhenReady(browser, "#section-stash-title");
  const ageOf = (selector) =>
    browser.execute(
      (selector) =>
        document
          .querySelector(
            `[data-testid="stash-row"][data-selector="${selector}"] [data-testid="stash-age"]`,
          )
          ?.textContent?.trim() ?? null,
      selector,
    );
  await waitFor(
    "the old stash's age",
    async () => (await ageOf("stash@{0}")) === "3 days ago",
  );

  // The clock now sleeps until the old age could change; the new stash is
  // made well after it last looked.
  await clickWhenReady(browser, '[data-testid="stash-create"]');
  await waitFor("the stash form", () =>
    exists(browser, '[data-testid="stash-message"]'),
  );
  await fillField(browser, '[data-testid="stash-message"]', "new work");
  await sleep(3000);
  await clickWhenReady(browser, '[data-testid="stash-save"]');
  await waitFor(
    "the old stash moved down",
    async () => (await ageOf("stash@{1}")) === "3 days ago",
  );
  const first = await ageOf("stash@{0}");
  assert.match(first, /^\d+ seconds? ago$/, `the new stash's age: ${first}`);
  const counted = await waitFor(
    "the new stash's age to count on",
    async () => {
      const age = await ageOf("stash@{0}");
      return age !== first && /^\d+ seconds? ago$/.test(age) ? age : null;
    },
    10000,
  );
  assert.ok(
    Number.parseInt(counted, 10) > Number.parseInt(first, 10),
    `${first} then ${counted}`,
  );
  screenshotScreen("age-watch-01-new-stash-in-seconds");
});
