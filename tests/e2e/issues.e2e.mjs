// The Issues view in the real program against the Gitea-shaped stand-in:
// paging with "Load more", a description holding HTML shown as its text, a
// comment posted, an issue closed, and an issue created whose label save
// fails once, after which a retry saves only the labels.
import assert from "node:assert/strict";
import { startRobotStandIn } from "./hosting_stand_in.mjs";
import {
  clickText,
  clickWhenReady,
  exists,
  fillField,
  germanScan,
  runE2E,
  screenshotScreen,
  showTheme,
  textOf,
  waitFor,
  waitForMainWindow,
} from "./support.mjs";

const TOKEN = "stand-in-token-41d2aa";
const HOSTILE =
  '<img src=x onerror="document.title=\'owned\'"><p>Steps</p><script>document.title="owned"</script>';
await runE2E("issues", async ({ folder, atEnd, session }) => {
  const work = folder("quarn-issues-");
  const at = (minutes) => new Date(Date.now() - minutes * 60000).toISOString();
  const issue = (number, fields) => ({
    id: 900 + number,
    number,
    repository: "team/app",
    body: "",
    author: "ada",
    state: "open",
    labels: [],
    assignees: [],
    updatedAt: at(number),
    ...fields,
  });
  const service = await startRobotStandIn(work, {
    kind: "gitea",
    token: TOKEN,
    repository: { id: 7, fullName: "team/app" },
    users: [{ id: 11, login: "ada", name: "Ada Lovelace" }],
    pulls: [],
    issues: [
      issue(13, {
        title: "Crash on start",
        body: HOSTILE,
        labels: ["bug"],
        assignees: ["ada"],
      }),
      issue(12, { title: "Dark mode colours", labels: ["feature"] }),
      issue(11, { title: "Typo in the README", state: "closed" }),
    ],
    labels: {
      "team/app": [
        {
          id: 1,
          name: "bug",
          color: "ee0701",
          description: "Something is broken",
        },
        { id: 2, name: "feature", color: "1d76db", description: "" },
      ],
    },
    issuePageSize: 2,
    failLabelSaves: 1,
  });
  atEnd(() => service.close());

  const rows = (browser) =>
    browser.execute(() =>
      [...document.querySelectorAll('[data-testid="issues-row"]')].map((row) =>
        Number(row.dataset.number),
      ),
    );
  const click = (browser, testId) =>
    clickWhenReady(browser, `[data-testid="${testId}"]`);
  // Waits for the colours to settle, so that the next shot shows the theme.
  const setTheme = (browser, theme) => showTheme(browser, theme);
  const selectRow = (browser, number) =>
    clickWhenReady(browser, `[data-testid="issues-row"][data-number="${number}"]`);

  // The stand-in's label names.
  const OWN = ["bug", "something", "broken"];

  // Words English in both languages in these views, each with its reason.
  const ALLOW = [];
  const { scan: scanGerman, leftOver } = germanScan({ own: OWN, allow: ALLOW });

  let browser;
  browser = await session([]);
  await waitForMainWindow(browser);

  // A Gitea account with its token in the keyring.
  await click(browser, "settings-button");
  await browser
    .$('[data-testid="settings-view"]')
    .waitForDisplayed({ timeout: 10000 });
  await click(browser, "settings-page-integrations");
  await click(browser, "integrations-tab-gitea");
  await fillField(browser, '[data-testid="integrations-url"]', service.origin);
  await fillField(browser, '[data-testid="integrations-username"]', "robot");
  await fillField(browser, '[data-testid="integrations-token"]', TOKEN);
  await click(browser, "integrations-enabled");
  await click(browser, "settings-save");
  await waitFor(
    "the settings view to close",
    async () =>
      !(await browser.$('[data-testid="settings-view"]').isExisting()),
  );

  // The first page, then "Load more" appends the second.
  await click(browser, "view-issues");
  await waitFor(
    "the first page",
    async () => (await rows(browser)).length === 2,
  );
  assert.deepEqual(await rows(browser), [13, 12]);
  assert.equal(
    await textOf(browser, '[data-testid="issues-footer"]'),
    "2 loaded issues",
  );
  await clickWhenReady(browser, '[data-testid="issues-load-more"]');
  await waitFor(
    "the second page",
    async () => (await rows(browser)).length === 3,
  );
  assert.equal(
    await exists(browser, '[data-testid="issues-load-more"]'),
    false,
  );
  assert.equal(
    await textOf(browser, '[data-testid="issues-footer"]'),
    "3 loaded issues",
  );
  screenshotScreen("issues-01-list-light");

  // The description holding markup is shown as its text: nothing of it is
  // made into elements, nothing loads or runs.
  await selectRow(browser, 13);
  await browser
    .$('[data-testid="issue-description"]')
    .waitForDisplayed({ timeout: 10000 });
  assert.equal(
    (await textOf(browser, '[data-testid="issue-description"]')).trim(),
    HOSTILE,
  );
  assert.equal(
    await exists(
      browser,
      '[data-testid="issue-panel"] img, [data-testid="issue-panel"] script',
    ),
    false,
  );
  assert.notEqual(await browser.getTitle(), "owned");

  // A comment, posted once and shown.
  await waitFor("the comments to load", async () =>
    (await textOf(browser, '[data-testid="issue-comments"]')).includes(
      "No comments yet.",
    ),
  );
  await fillField(
    browser,
    '[data-testid="issue-composer"] textarea',
    "Reproduced on main",
  );
  await clickWhenReady(
    browser,
    '[data-testid="issue-composer"] .btn-primary',
  );
  await waitFor(
    "the posted comment",
    async () => await exists(browser, '[data-testid="issue-comment"]'),
  );
  assert.deepEqual(service.record.issueComments, [
    { number: 13, body: "Reproduced on main" },
  ]);
  assert.equal(
    await textOf(browser, '[data-testid="issue-comments-notice"]'),
    "Comment posted.",
  );
  assert.equal(
    await browser.$('[data-testid="issue-composer"] textarea').getValue(),
    "",
  );
  screenshotScreen("issues-02-detail-light");

  // Closing: the service records it, the row shows it, the button goes.
  await clickWhenReady(browser, '[data-testid="issue-close"]');
  await waitFor(
    "the close",
    () => service.record.issueStateChanges.length === 1,
  );
  assert.deepEqual(service.record.issueStateChanges, [
    { number: 13, state: "closed" },
  ]);
  await waitFor(
    "the close button to go",
    async () => !(await exists(browser, '[data-testid="issue-close"]')),
  );
  assert.match(
    await textOf(browser, '[data-testid="issues-row"][data-number="13"]'),
    /closed/,
  );
  await setTheme(browser, "dark");
  screenshotScreen("issues-03-closed-dark");

  // Escape closes the panel and gives the focus back to the row.
  await browser.keys("Escape");
  await waitFor(
    "the panel to close",
    async () => !(await exists(browser, '[data-testid="issue-panel"]')),
  );

  // A new issue with a label: the label save fails once; the retry saves
  // only the label, and the service holds one created issue.
  await click(browser, "issues-new");
  await browser
    .$('[data-testid="issue-create-dialog"]')
    .waitForDisplayed({ timeout: 10000 });
  await fillField(
    browser,
    '[data-testid="issue-create-title"]',
    "  Export fails  ",
  );
  await waitFor("the labels of the repository", async () =>
    browser.execute(() => {
      const pick = document.querySelector(
        '[data-testid="issue-create-dialog"] [data-testid="label-editor"] [aria-haspopup="listbox"]',
      );
      return Boolean(pick && !pick.disabled);
    }),
  );
  await clickWhenReady(browser, '[data-testid="issue-create-dialog"] [data-testid="label-editor"] [aria-haspopup="listbox"]');
  await clickText(
    browser,
    '[data-testid="select-menu-list"] [role="option"]',
    "bug",
  );
  await waitFor("the chosen label", async () =>
    (
      await textOf(
        browser,
        '[data-testid="issue-create-dialog"] [data-testid="label-editor"]',
      )
    ).includes("bug"),
  );
  screenshotScreen("issues-04-create-dark");
  await clickWhenReady(browser, '[data-testid="issue-create-submit"]');
  await waitFor(
    "the partial failure",
    async () => await exists(browser, '[data-testid="issue-create-error"]'),
  );
  assert.match(
    await textOf(browser, '[data-testid="issue-create-error"]'),
    /^Issue created, but assignment or labels could not be fully saved\. Retry saves only the remaining details\./,
  );
  assert.equal(
    (await textOf(browser, '[data-testid="issue-create-submit"]')).trim(),
    "Retry saving details",
  );
  assert.equal(
    (await textOf(browser, '[data-testid="issue-create-cancel"]')).trim(),
    "Done",
  );
  assert.equal(service.record.createdIssues.length, 1);
  screenshotScreen("issues-05-create-retry-dark");
  await clickWhenReady(browser, '[data-testid="issue-create-submit"]');
  await waitFor(
    "the dialog to close",
    async () => !(await exists(browser, '[data-testid="issue-create-dialog"]')),
  );
  assert.deepEqual(service.record.createdIssues, [
    { number: 14, title: "Export fails", body: "" },
  ]);
  assert.equal(service.record.refusedLabelSets.length, 1);
  assert.deepEqual(service.record.labelSets, [{ number: 14, labels: ["bug"] }]);
  // The new issue is first and selected, with its label.
  await browser
    .$('[data-testid="issue-panel"]')
    .waitForDisplayed({ timeout: 10000 });
  assert.match(
    await textOf(browser, '[data-testid="issue-panel-title"]'),
    /#14\s+Export fails/,
  );
  assert.match(
    await textOf(browser, '[data-testid="issues-row"][data-number="14"]'),
    /bug/,
  );
  assert.equal((await rows(browser))[0], 14);

  // German, light.
  await setTheme(browser, "light");
  await browser.execute(() =>
    localStorage.setItem("pelvark.language.v1", "de"),
  );
  await browser.refresh();
  await waitForMainWindow(browser);
  await click(browser, "view-issues");
  await waitFor(
    "the first page in German",
    async () => (await rows(browser)).length === 2,
  );
  await selectRow(browser, 14);
  await browser
    .$('[data-testid="issue-panel"]')
    .waitForDisplayed({ timeout: 10000 });
  assert.match(
    await textOf(browser, '[data-testid="issues-view"]'),
    /geladene Issues/,
  );
  // With the panel open, the footer and "Load more" stay in reach.
  assert.equal(
    (await textOf(browser, '[data-testid="issues-load-more"]')).trim(),
    "Mehr laden",
  );
  assert.equal(
    await browser.$('[data-testid="issues-load-more"]').isClickable(),
    true,
  );
  await scanGerman(browser, "issues view", '[data-testid="issues-view"]');
  screenshotScreen("issues-06-german-light");
  await waitFor("the editors to load", async () =>
    (await textOf(browser, '[data-testid="issue-editors"]')).includes("bug"),
  );
  await browser.execute(() =>
    document.querySelector('[data-testid="issue-editors"]').scrollIntoView(),
  );
  screenshotScreen("issues-07-editors-german");
  await click(browser, "issues-new");
  await browser
    .$('[data-testid="issue-create-dialog"]')
    .waitForDisplayed({ timeout: 10000 });
  await scanGerman(
    browser,
    "create issue",
    '[data-testid="issue-create-dialog"]',
  );
  screenshotScreen("issues-07b-create-german");
  await browser.keys("Escape");
  await waitFor(
    "the create dialog to close",
    async () => !(await exists(browser, '[data-testid="issue-create-dialog"]')),
  );
  await click(browser, "issues-mode-board");
  await waitFor(
    "the board mode",
    async () => !(await exists(browser, '[data-testid="issues-row"]')),
  );
  await scanGerman(browser, "issues board", '[data-testid="issues-view"]');
  screenshotScreen("issues-08-board-german");
  assert.deepEqual(leftOver, {}, "English text in the German views");
  console.log("issues e2e: passed");
}, { keyring: true });
