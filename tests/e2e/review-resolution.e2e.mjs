// A cloned repository's open requests counted on its dashboard card, and a
// conflicted request resolved in that clone: the Review Center prepares the
// branches, the conflict editor resolves the file, the merge is completed
// and pushed, and the service is asked again until it reports the request
// as mergeable. Against the Gitea-shaped stand-in, which also serves the
// repository over smart HTTP.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { ADA, openPull, startTeamAppStandIn } from "./hosting_stand_in.mjs";
import {
  clickWhenReady,
  exists,
  invoke,
  runE2E,
  screenshotScreen,
  showTheme,
  textOf,
  waitFor,
  waitForMainWindow,
  whenStill,
} from "./support.mjs";

const TOKEN = "stand-in-token-51d0";
await runE2E("review-resolution", async ({ sandbox, env, folder, atEnd, session }) => {
  const work = folder("quarn-review-resolution-");
  const service = await startTeamAppStandIn(
    work,
    TOKEN,
    {
      feature: { "feature.txt": "new\n" },
      conflict: { "shared.txt": "theirs\n" },
      main: { "shared.txt": "ours\n" },
    },
    {
      users: [ADA],
      pulls: [
        openPull(1, "feature", "Add the feature", { created: 90, updated: 50 }),
        openPull(2, "conflict", "Conflicting change", { created: 60, updated: 5 }),
      ],
    },
  );
  atEnd(() => service.close());

  // The local clone, its remote the service's web address; the user's sync
  // remote is "mirror", which the flow must leave as it was.
  const clone = join(sandbox, "home", "app");
  execFileSync("git", ["clone", "-q", service.bare, clone], { env });
  const gitIn = (...args) => execFileSync("git", ["-C", clone, ...args], { env, encoding: "utf8" }).trim();
  gitIn("config", "user.name", "Ada Lovelace");
  gitIn("config", "user.email", "ada@example.com");
  gitIn("remote", "set-url", "origin", `${service.origin}/team/app.git`);
  gitIn("remote", "add", "mirror", service.bare);

  let browser;
  browser = await session([clone]);
  await waitForMainWindow(browser);

  // A Gitea account with its token in the keyring, the sync remote
  // "mirror"; read on the next start of the page.
  const saved = await invoke(browser, "cred_save", {
    key: "integration:gitea",
    username: "robot",
    password: TOKEN,
    mode: "token",
  });
  assert.ok(!("rejected" in saved), saved.rejected);
  await browser.execute((origin) => {
    localStorage.setItem(
      "pelvark.integrations.v1",
      JSON.stringify({
        providers: {
          gitea: { enabled: true, baseUrl: origin, username: "robot", tokenStored: true },
        },
        azureDevOpsOrganizations: [],
      }),
    );
    localStorage.setItem("pelvark.selectedRemote", "mirror");
  }, service.origin);
  await browser.refresh();
  await waitForMainWindow(browser);
  await waitFor("the clone to open", async () => (await textOf(browser, '[data-testid="summary-path"]')) === clone);

  // The dashboard card counts both open requests of team/app.
  await clickWhenReady(browser, '[data-testid="view-management"]');
  const badge = '[data-testid="dashboard-entry"] [data-testid="entry-pull-requests"]';
  await waitFor("the ready badge", () =>
    browser.execute((badge) => document.querySelector(badge)?.dataset.status === "ready", badge),
  );
  assert.equal(await textOf(browser, badge), "2");
  assert.equal(await browser.$(badge).getAttribute("title"), "2 open pull requests");
  screenshotScreen("review-resolution-01-badge-light");

  // The badge opens the Review Center filtered to the repository.
  await clickWhenReady(browser, badge);
  await waitFor("the two requests", () =>
    browser.execute(() => document.querySelectorAll('[data-testid="reviews-row"]').length === 2),
  );
  assert.equal(await browser.$('[data-testid="reviews-search"]').getValue(), "team/app");

  // The conflicted request: its details report the conflict.
  const row = '[data-testid="reviews-row"][data-number="2"]';
  await clickWhenReady(browser, `${row} [data-testid="reviews-open-panel"]`);
  await waitFor("the conflict in the details", async () =>
    (await textOf(browser, '[data-testid="reviews-merge-summary"]'))?.includes(
      "This request has merge conflicts.",
    ),
  );
  await waitFor("the resolution box", () => exists(browser, '[data-testid="reviews-resolve-locally"]'));
  await whenStill(browser);
  screenshotScreen("review-resolution-02-conflict-light");

  // Prepared: fetched, the source branch checked out, the target merged
  // into it and stopped on the conflict; the conflict editor is open.
  await clickWhenReady(browser, '[data-testid="reviews-resolve-locally"]');
  await waitFor("the conflict editor", async () =>
    (await textOf(browser, '[data-testid="resolve-target"]')) === "shared.txt",
  );
  assert.equal(gitIn("rev-parse", "--abbrev-ref", "HEAD"), "conflict");
  // The file is chosen before its conflict has loaded: the shot waits for it.
  await waitFor("the conflict loaded", () => exists(browser, '[data-testid="prepare-file"]'));
  await whenStill(browser);
  screenshotScreen("review-resolution-03-resolver-light");
  // The fetch and everything after it named the flow's remote with the
  // account's token; the pushes of the hosting account went to its host.
  assert.ok(service.seen.some((entry) => entry.pair === `robot:${TOKEN}`));

  await clickWhenReady(browser, '[data-testid="all-incoming"]');
  await clickWhenReady(browser, '[data-testid="prepare-file"]');
  await clickWhenReady(browser, '[data-testid="resolve-apply"]');

  // Applied: the merge is completed and the branch pushed on its own; the
  // service then reports the request as mergeable.
  await waitFor(
    "the pushed resolution",
    async () => (await textOf(browser, '[data-testid="reviews-notice"]'))?.includes(
      "The conflict is resolved. The request can now be merged.",
    ),
    90000,
  );
  const pushed = execFileSync("git", ["-C", service.bare, "rev-parse", "refs/heads/conflict"], { encoding: "utf8" }).trim();
  assert.equal(pushed, gitIn("rev-parse", "HEAD"));
  assert.equal(gitIn("rev-list", "--count", "--merges", "main..HEAD"), "1");
  assert.equal(readFileSync(join(clone, "shared.txt"), "utf8"), "ours\n");
  assert.equal(
    (await textOf(browser, '[data-testid="reviews-resolution-message"]')) ?? "",
    "The resolved branch was pushed. The provider is checking the merge status again.",
  );
  assert.match(
    await textOf(browser, '[data-testid="reviews-merge-summary"]'),
    /Can be merged without detected conflicts\./,
  );
  // The user's sync remote is back.
  assert.equal(
    await browser.execute(() => localStorage.getItem("pelvark.selectedRemote")),
    "mirror",
  );
  screenshotScreen("review-resolution-04-complete-light");
  await showTheme(browser, "dark");
  screenshotScreen("review-resolution-05-complete-dark");

  // German.
  await browser.execute(() => localStorage.setItem("pelvark.language.v1", "de"));
  await browser.refresh();
  await waitForMainWindow(browser);
  await waitFor("the clone to open again", async () => (await textOf(browser, '[data-testid="summary-path"]')) === clone);
  await clickWhenReady(browser, '[data-testid="view-management"]');
  await waitFor("the ready badge in German", async () =>
    (await browser.$(badge).getAttribute("title")) === "1 offene Pull Requests" ||
    (await browser.$(badge).getAttribute("title")) === "2 offene Pull Requests",
  );
  screenshotScreen("review-resolution-06-badge-german-light");
  await clickWhenReady(browser, badge);
  await waitFor("the German list", () =>
    browser.execute(() => document.querySelectorAll('[data-testid="reviews-row"]').length === 2),
  );
  await clickWhenReady(browser, `${row} [data-testid="reviews-open-panel"]`);
  await waitFor("the German reviewers editor", async () =>
    (await textOf(browser, '[data-testid="reviews-reviewers"]'))?.includes("Zugewiesen an"),
  );
  await showTheme(browser, "dark");
  screenshotScreen("review-resolution-07-panel-german-dark");
  console.log("review resolution e2e: passed");
}, { keyring: true });
