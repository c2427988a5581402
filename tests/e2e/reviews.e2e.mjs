// Hosting accounts and the Review Center in the real program, against the
// Gitea-shaped stand-in: a token saved on the integrations page lands in the
// keyring (a private gnome-keyring on this run's session bus) and nowhere in
// the page's storage.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { openPull, startRobotStandIn, startTeamAppStandIn } from "./hosting_stand_in.mjs";
import {
  clickText,
  clickWhenReady,
  exists,
  fillField,
  germanScan,
  invoke,
  runE2E,
  screenshotScreen,
  showTheme,
  sleep,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

const TOKEN = "stand-in-token-7c41e9";
await runE2E("reviews", async ({ folder, atEnd, session }) => {
  const work = folder("quarn-reviews-");
  const service = await startTeamAppStandIn(
    work,
    TOKEN,
    {
      feature: { "feature.txt": "new\n" },
      cleanup: { "cleanup.txt": "tidy\n" },
    },
    {
      pulls: [
        openPull(1, "feature", "Add the feature", {
          created: 90,
          updated: 5,
          body: '<img src=x onerror="document.title=\'owned\'"> <b>plain</b>',
        }),
        openPull(2, "cleanup", "Tidy up", { created: 60, updated: 30, author: "grace" }),
      ],
    },
  );
  atEnd(() => service.close());

  const rows = (browser) =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid="reviews-row"]')].map((row) => row.dataset.number),
    );
  const openPanel = (browser, number) =>
    clickWhenReady(browser, `[data-testid="reviews-row"][data-number="${number}"] [data-testid="reviews-open-panel"]`);
  const gitIn = (bare, ...args) => execFileSync("git", ["-C", bare, ...args], { encoding: "utf8" }).trim();
  const click = (browser, testId) => clickWhenReady(browser, `[data-testid="${testId}"]`);
  // The theme as the page shows it: the attribute set and its colours settled,
  // so the screen grab that follows shows the theme and not the one before.
  async function setTheme(browser, theme) {
    await showTheme(browser, theme);
    await waitFor(`the ${theme} theme on screen`, () =>
      browser.execute(
        (theme) =>
          document.documentElement.dataset.theme === theme &&
          (getComputedStyle(document.documentElement).getPropertyValue("--color-ink").trim() ===
            "#f0f1f2") === (theme === "dark"),
        theme,
      ),
    );
  }

  const services = [];
  atEnd(async () => {
    for (const other of services) await other.close();
  });
  const OWN = [];

  // Words English in both languages in these views, each with its reason.
  const ALLOW = [
    ["open", "the state Open reads the same in German"],
    ["draft", "a row's state Draft is English in both languages"],
  ];
  const { scan: scanGerman, leftOver } = germanScan({ own: OWN, allow: ALLOW });

  let browser;
  browser = await session([]);
  await waitForMainWindow(browser);

  // The integrations page: a Gitea account with a typed token, saved.
  await click(browser, "settings-button");
  await browser.$('[data-testid="settings-view"]').waitForDisplayed({ timeout: 10000 });
  await click(browser, "settings-page-integrations");
  await click(browser, "integrations-tab-gitea");
  assert.equal(await textOf(browser, '[data-testid="integrations-status"]'), "Not connected");
  await fillField(browser, '[data-testid="integrations-url"]', service.origin);
  await fillField(browser, '[data-testid="integrations-username"]', "robot");
  await fillField(browser, '[data-testid="integrations-token"]', TOKEN);
  await click(browser, "integrations-enabled");
  assert.equal(
    await browser.$('[data-testid="integrations-token"]').getAttribute("type"),
    "password",
  );
  screenshotScreen("reviews-01-integrations-light");
  await setTheme(browser, "dark");
  await click(browser, "integrations-tab-azure-devops");
  await click(browser, "integrations-add-first-org");
  screenshotScreen("reviews-02-integrations-azure-dark");
  await click(browser, "integrations-remove-org");
  await click(browser, "integrations-tab-gitea");
  await click(browser, "settings-save");
  await waitFor(
    "the settings view to close",
    async () => !(await browser.$('[data-testid="settings-view"]').isExisting()),
  );

  const saved = await invoke(browser, "cred_load", { key: "integration:gitea" });
  assert.deepEqual(saved.value, { username: "robot", password: TOKEN, mode: "token" });
  const storage = await browser.execute(() =>
    Object.fromEntries(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)])),
  );
  for (const [key, value] of Object.entries(storage))
    assert.ok(!value.includes(TOKEN), `the token is in local storage under ${key}`);
  const stored = JSON.parse(storage["pelvark.integrations.v1"]);
  assert.equal(stored.providers.gitea.tokenStored, true);
  assert.equal(stored.providers.gitea.enabled, true);
  assert.deepEqual(stored.azureDevOpsOrganizations, []);

  // Opened again, the account reads as configured and the token stays hidden.
  await click(browser, "settings-button");
  await click(browser, "settings-page-integrations");
  await click(browser, "integrations-tab-gitea");
  assert.equal(await textOf(browser, '[data-testid="integrations-status"]'), "Configured");
  assert.equal(await browser.$('[data-testid="integrations-token"]').getValue(), "");
  assert.equal(
    await browser.$('[data-testid="integrations-token"]').getAttribute("placeholder"),
    "Token is stored securely",
  );
  await click(browser, "settings-cancel");
  await setTheme(browser, "light");

  // The Review Center lists the stand-in's open requests.
  await click(browser, "view-review-center");
  await waitFor("the two open requests", async () => (await rows(browser)).length === 2);
  assert.deepEqual((await rows(browser)).sort(), ["1", "2"]);
  await waitFor("the background counts", async () =>
    (await textOf(browser, '[data-testid="review-center"]')).includes("1 file changed"),
  );
  screenshotScreen("reviews-03-list-light");

  // Details: the description holding HTML is shown as its text.
  await openPanel(browser, 1);
  await waitFor("the description", async () =>
    (await exists(browser, '[data-testid="reviews-description"]')),
  );
  assert.equal(
    (await textOf(browser, '[data-testid="reviews-description"]')).trim(),
    service.pulls[0].body,
  );
  assert.equal(await exists(browser, '[data-testid="reviews-panel"] img, [data-testid="reviews-panel"] b'), false);
  assert.notEqual(await browser.getTitle(), "owned");

  // A comment, posted and shown after the details reload.
  await fillField(browser, '[data-testid="reviews-composer"] textarea', "  Looks good  ");
  await clickWhenReady(browser, '[data-testid="reviews-composer"] .btn-primary');
  await waitFor("the comment", async () => (await exists(browser, '[data-testid="reviews-comment"]')));
  assert.deepEqual(service.record.comments, [{ number: 1, body: "Looks good" }]);

  // Reviewers: Grace picked in the assignment editor and saved.
  await waitFor("the reviewers editor", () =>
    browser.execute(() => {
      const trigger = document.querySelector('[data-testid="reviews-reviewers"] [aria-haspopup="listbox"]');
      return trigger !== null && !trigger.disabled;
    }),
  );
  await clickWhenReady(browser, '[data-testid="reviews-reviewers"] [aria-haspopup="listbox"]');
  await browser.$('[data-testid="select-menu-list"]').waitForDisplayed({ timeout: 10000 });
  await waitFor("the assignable users", async () =>
    (await textOf(browser, '[data-testid="select-menu-list"]'))?.includes("Grace Hopper"),
  );
  await clickText(browser, '[data-testid="select-menu-list"] [role="option"]', /Grace Hopper/);
  await browser.$('[data-testid="assignment-save"]').waitForDisplayed({ timeout: 10000 });
  screenshotScreen("reviews-04a-assignment-unsaved-light");
  await clickWhenReady(browser, '[data-testid="assignment-save"]');
  await waitFor("the saved reviewers", () => service.record.reviewerSets.length === 1);
  assert.deepEqual(service.record.reviewerSets, [{ number: 1, users: ["grace"] }]);
  await waitFor("the save button to go", async () => !(await exists(browser, '[data-testid="assignment-save"]')));
  await setTheme(browser, "dark");
  screenshotScreen("reviews-04-details-dark");

  // Escape closes the detail panel; the panel button opens it again.
  await browser.keys("Escape");
  await waitFor("the panel to close", async () => !(await exists(browser, '[data-testid="reviews-panel"]')));
  await openPanel(browser, 1);
  await waitFor("the panel again", () => exists(browser, '[data-testid="reviews-panel-primary"]'));

  // Merge with the second method: the stand-in records the head shown.
  const head = gitIn(service.bare, "rev-parse", "refs/heads/feature");
  await click(browser, "reviews-panel-primary");
  await browser.$('[data-testid="confirm-dialog"]').waitForDisplayed({ timeout: 10000 });
  await clickWhenReady(browser, '[data-testid="confirm-dialog"] [aria-haspopup="listbox"]');
  await clickWhenReady(browser, '[data-testid="select-menu-list"] [role="option"]:nth-of-type(2)');
  screenshotScreen("reviews-05-merge-confirm-dark");
  await click(browser, "confirm-button");
  await waitFor("the merge", () => service.record.merges.length === 1);
  assert.deepEqual(service.record.merges, [{ number: 1, pinned: head, method: "squash" }]);
  await waitFor("the merged request to leave the open list", async () =>
    (await rows(browser)).length === 1,
  );

  // Close: cancelled sends nothing, confirmed closes.
  await openPanel(browser, 2);
  await click(browser, "reviews-panel-close-request");
  await browser.$('[data-testid="confirm-dialog"]').waitForDisplayed({ timeout: 10000 });
  await clickWhenReady(browser, '[data-testid="confirm-dialog"] .btn:not(.btn-danger):not(.btn-primary)');
  await waitFor("the question to close", async () => !(await exists(browser, '[data-testid="confirm-dialog"]')));
  assert.deepEqual(service.record.stateChanges, []);
  await openPanel(browser, 2);
  await click(browser, "reviews-panel-close-request");
  await browser.$('[data-testid="confirm-dialog"]').waitForDisplayed({ timeout: 10000 });
  await click(browser, "confirm-button");
  await waitFor("the close", () => service.record.stateChanges.length === 1);
  await waitFor("the empty list", async () => (await rows(browser)).length === 0);

  // German, light.
  await setTheme(browser, "light");
  await click(browser, "reviews-state-closed");
  await waitFor("the closed request", async () => (await rows(browser)).length === 1);
  screenshotScreen("reviews-06-closed-light");
  await browser.execute(() => localStorage.setItem("pelvark.language.v1", "de"));
  await browser.refresh();
  await waitForMainWindow(browser);
  await click(browser, "view-review-center");
  // The open list loaded (its count shown) before the closed one is asked.
  await waitFor("the open list", async () =>
    /\d/.test((await textOf(browser, '[data-testid="reviews-state-open"]')) ?? ""),
  );
  await click(browser, "reviews-state-closed");
  await waitFor("the closed request in German", async () => (await rows(browser)).length === 1);
  assert.match(await textOf(browser, '[data-testid="reviews-row"]'), /Geschlossen/);
  await scanGerman(browser, "review center", null);
  screenshotScreen("reviews-07-closed-german");
  await openPanel(browser, 2);
  await browser.$('[data-testid="reviews-panel"]').waitForDisplayed({ timeout: 10000 });
  await sleep(500);
  await scanGerman(browser, "review panel", '[data-testid="reviews-panel"]');
  screenshotScreen("reviews-07b-panel-german");

  // A GitLab-shaped service: merge requests, and a merge refused because
  // the branch moved after its details were shown.
  const labWork = join(work, "lab");
  const lab = await startRobotStandIn(labWork, {
    kind: "gitlab",
    token: TOKEN,
    repository: {
      id: 21,
      fullName: "group/api",
      branches: { topic: { "topic.txt": "one\n" } },
    },
    users: [{ id: 31, login: "linus", name: "Linus T" }],
    pulls: [
      openPull(4, "topic", "Topic work", {
        created: 20,
        updated: 10,
        repository: "group/api",
        body: "<script>document.title='owned'</script>",
        author: "linus",
      }),
    ],
  });
  services.push(lab);
  assert.ok(!("rejected" in (await invoke(browser, "cred_save", {
    key: "integration:gitlab-self-hosted",
    username: "robot",
    password: TOKEN,
    mode: "token",
  }))));
  await browser.execute((origin) => {
    const stored = JSON.parse(localStorage.getItem("pelvark.integrations.v1"));
    stored.providers["gitlab-self-hosted"] = {
      enabled: true,
      baseUrl: origin,
      username: "robot",
      tokenStored: true,
    };
    stored.providers.gitea.enabled = false;
    localStorage.setItem("pelvark.integrations.v1", JSON.stringify(stored));
    localStorage.setItem("pelvark.language.v1", "en");
  }, lab.origin);
  await browser.refresh();
  await waitForMainWindow(browser);
  await click(browser, "view-review-center");
  await waitFor("the merge request", async () => (await rows(browser)).length === 1);
  await openPanel(browser, 4);
  await waitFor("the merge request's details", async () =>
    (await textOf(browser, '[data-testid="reviews-panel"]'))?.includes("1 file changed"),
  );
  assert.match(await textOf(browser, '[data-testid="reviews-panel"]'), /GitLab Self-Managed Merge Request/);
  assert.equal((await textOf(browser, '[data-testid="reviews-description"]')).trim(), lab.pulls[0].body);
  assert.notEqual(await browser.getTitle(), "owned");
  screenshotScreen("reviews-08-gitlab-light");
  const moved = gitIn(lab.bare, "commit-tree", "-p", "refs/heads/topic", "-m", "Later", "refs/heads/topic^{tree}");
  gitIn(lab.bare, "update-ref", "refs/heads/topic", moved);
  await click(browser, "reviews-panel-primary");
  await browser.$('[data-testid="confirm-dialog"]').waitForDisplayed({ timeout: 10000 });
  await click(browser, "confirm-button");
  await waitFor("the refused merge", () => lab.record.refusedMerges.length === 1);
  assert.equal(lab.record.merges.length, 0);
  assert.notEqual(lab.record.refusedMerges[0].pinned, moved);
  await waitFor("the error banner", () => exists(browser, '[data-testid="reviews-errors"]'));
  // A refused merge is a failed action, not an integration that failed to load.
  assert.match(await textOf(browser, '[data-testid="reviews-errors"]'), /^The action could not be completed\./);
  await setTheme(browser, "dark");
  screenshotScreen("reviews-09-gitlab-refused-dark");
  assert.deepEqual(leftOver, {}, "English text in the German views");
  console.log("reviews e2e: passed");
}, { keyring: true });
