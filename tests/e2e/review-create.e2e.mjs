// Opening a pull request from the Review Center in the real program,
// against the Gitea-shaped stand-in and the AI stand-in: the local clone
// preselects the source branch, the AI draft fills title and description,
// the stand-in refuses the first reviewer assignment, and "Retry
// assignment" assigns without creating the request again.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { customAiSettings, lastUserMessage, startAiStandIn } from "./ai_stand_in.mjs";
import { startTeamAppStandIn } from "./hosting_stand_in.mjs";
import {
  chooseOption,
  clickWhenReady,
  exists,
  germanScan,
  openedAt,
  runE2E,
  saveIntegration,
  screenshotScreen,
  showTheme,
  textOf,
  waitFor,
  waitForMainWindow,
  whenStill,
} from "./support.mjs";

const TOKEN = "stand-in-token-3f81aa";
await runE2E("review-create", async ({ sandbox, folder, atEnd, session }) => {
  const work = folder("quarn-review-create-");
  const service = await startTeamAppStandIn(
    work,
    TOKEN,
    { feature: { "feature.txt": "new\n" } },
    { failAssignments: 1 },
  );
  atEnd(() => service.close());

  // The local clone on the feature branch; its remote names the hosted
  // repository as the service lists it.
  const clone = join(sandbox, "app");
  execFileSync("git", ["clone", "-q", service.bare, clone]);
  execFileSync("git", ["-C", clone, "checkout", "-q", "feature"]);
  execFileSync("git", ["-C", clone, "remote", "set-url", "origin", `${service.origin}/team/app.git`]);

  const DRAFT = {
    title: "Add the feature file",
    description: "Adds `feature.txt`.\n\n- one new file",
  };
  const ai = await startAiStandIn({ reply: () => JSON.stringify(DRAFT) });
  atEnd(() => ai.close());

  const click = (browser, testId) => clickWhenReady(browser, `[data-testid="${testId}"]`);
  const shownValue = (browser, testId) => textOf(browser, `[data-testid="${testId}"] [aria-haspopup="listbox"]`);
  const dialog = '[data-testid="review-create-dialog"]';

  // The repository's branch names.
  const OWN = ["main"];

  // Words English in both languages in these views, each with its reason.
  const ALLOW = [];
  const { scan: scanGerman, leftOver } = germanScan({ own: OWN, allow: ALLOW });

  let browser;
  // The account, then the AI provider, then a fresh start in the clone.
  browser = await session([clone]);
  await waitForMainWindow(browser);
  await saveIntegration(browser, "gitea", service.origin, "robot", TOKEN);
  // Saving the settings stores the AI settings of the form too.
  await browser.execute((settings) => {
    localStorage.setItem("pelvark.aiSettings.v1", JSON.stringify(settings));
  }, customAiSettings(ai.baseUrl));
  await browser.deleteSession();
  browser = await session([clone]);
  await waitForMainWindow(browser);

  await click(browser, "view-review-center");
  await browser.$('[data-testid="reviews-create"]').waitForEnabled({ timeout: 20000 });
  assert.equal((await textOf(browser, '[data-testid="reviews-create"]')).trim(), "Create PR");
  await click(browser, "reviews-create");
  await browser.$(dialog).waitForDisplayed({ timeout: 10000 });

  // The only repository is chosen; the target is the default branch and the
  // source the clone's current branch.
  await waitFor("the preselected branches", async () =>
    (await shownValue(browser, "review-create-source"))?.includes("feature") &&
    (await shownValue(browser, "review-create-target"))?.includes("main"),
  );
  assert.match(await shownValue(browser, "review-create-repository"), /app/);
  assert.match(await textOf(browser, dialog), /1 available/);
  assert.match(await textOf(browser, dialog), /Both branches must already be pushed to this repository\./);

  // The AI draft from the local remote branches.
  await browser.$('[data-testid="review-create-generate"]').waitForEnabled({ timeout: 10000 });
  await click(browser, "review-create-generate");
  await waitFor("the drafted title", async () =>
    (await browser.$('[data-testid="review-create-title"]').getValue()) === DRAFT.title,
  );
  assert.equal(
    await browser.$('[data-testid="review-create-description"] textarea').getValue(),
    DRAFT.description,
  );
  assert.equal(ai.requests.length, 1);
  assert.match(lastUserMessage(ai.requests[0]), /feature\.txt/);

  // A reviewer from the repository's assignable users.
  await waitFor("the users", async () =>
    !(await browser.$('[data-testid="review-create-reviewers"] [aria-haspopup="listbox"]').getAttribute("disabled")),
  );
  await chooseOption(browser, '[data-testid="review-create-reviewers"] [aria-haspopup="listbox"]', "Grace Hopper");
  await waitFor("the reviewer chip", async () =>
    (await textOf(browser, '[data-testid="review-create-reviewers"]')).includes("Grace Hopper"),
  );
  // A chosen menu's arrow turns back: the shot waits for it.
  await whenStill(browser);
  screenshotScreen("review-create-01-filled-light");

  // Created, but the assignment is refused: only the assignment is retried.
  await click(browser, "review-create-submit");
  await waitFor("the assignment error", async () => await exists(browser, '[data-testid="review-create-error"]'));
  assert.match(
    await textOf(browser, '[data-testid="review-create-error"]'),
    /^PR created, but assignment could not be confirmed\. Retry the assignment or continue with Done\. .*assignment is not allowed right now/,
  );
  assert.equal((await textOf(browser, '[data-testid="review-create-submit"]')).trim(), "Retry assignment");
  assert.equal((await textOf(browser, '[data-testid="review-create-cancel"]')).trim(), "Done");
  assert.equal(await browser.$('[data-testid="review-create-title"]').isEnabled(), false);
  assert.equal(service.record.createdPulls.length, 1);
  assert.equal(service.record.refusedAssignments.length, 1);
  await showTheme(browser, "dark");
  screenshotScreen("review-create-02-assignment-refused-dark");

  await click(browser, "review-create-submit");
  await waitFor("the dialog to close", async () => !(await exists(browser, dialog)));
  assert.deepEqual(service.record.createdPulls, [
    { number: 1, head: "feature", base: "main", title: DRAFT.title, body: DRAFT.description },
  ]);
  assert.deepEqual(service.record.reviewerSets, [{ number: 1, users: ["grace"] }]);

  // The Review Center shows the new request, selected, with its panel.
  await waitFor("the new request", async () =>
    (await exists(browser, '[data-testid="reviews-row"][data-number="1"]')),
  );
  await waitFor("the panel", async () => await exists(browser, '[data-testid="reviews-panel"]'));
  // The panel slides in.
  await whenStill(browser);
  screenshotScreen("review-create-03-created-dark");

  // German: the dialog's texts.
  await showTheme(browser, "light");
  await browser.execute(() => localStorage.setItem("pelvark.language.v1", "de"));
  await browser.refresh();
  await waitForMainWindow(browser);
  // The clone opens at start and takes the window; once its opening is
  // over, the Review Center.
  await waitFor("the clone to open", () => openedAt(browser, clone));
  await click(browser, "view-review-center");
  await waitFor("the Review Center", () => exists(browser, '[data-testid="reviews-create"]'));
  await browser.$('[data-testid="reviews-create"]').waitForEnabled({ timeout: 20000 });
  assert.equal((await textOf(browser, '[data-testid="reviews-create"]')).trim(), "PR erstellen");
  await click(browser, "reviews-create");
  await browser.$(dialog).waitForDisplayed({ timeout: 10000 });
  await waitFor("the German branch hint", async () =>
    (await textOf(browser, dialog)).includes("Beide Branches müssen bereits in dieses Repository gepusht sein."),
  );
  assert.equal((await textOf(browser, '[data-testid="review-create-submit"]')).trim(), "Pull Request erstellen");
  await scanGerman(browser, "create pull request", dialog);
  assert.deepEqual(leftOver, {}, "English text in the German views");
  screenshotScreen("review-create-04-german-light");
  await showTheme(browser, "dark");
  screenshotScreen("review-create-05-german-dark");
  await browser.keys("Escape");
  await waitFor("Escape to close the dialog", async () => !(await exists(browser, dialog)));
  assert.equal(service.record.createdPulls.length, 1);
  console.log("review-create e2e: passed");
}, { keyring: true });
